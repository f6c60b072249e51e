#pragma once

#include <QString>
#include <memory>

#include "services/database_helper.h"
#include "state/app_state.h"
#include "support/temp_env.h"

namespace ui {

// A store in a temporary folder and a state over it, opened one of two ways: the seeded
// store signed in, or a fresh store through the set-up's end. Printers are the caller's:
// set the state's print service up before opening.
class UiStore {
public:
    static const QString kOwnerPin;  // the seed's super administrator, also the supervisor

    UiStore();
    ~UiStore();
    UiStore(const UiStore&) = delete;
    UiStore& operator=(const UiStore&) = delete;

    // Opens the seeded store and signs user `userId` in with `pin`.
    void openSeeded(qint64 userId = 1, const QString& pin = kOwnerPin);

    struct Printers {
        QString kitchen;
        QString receipt;
        QString label;
    };
    // Finishes the set-up of a fresh store for "Velka Mart" with one super administrator,
    // "Owner" (PIN 482915), and these printer addresses; waits for the catalogue pre-fetch.
    void signUp(const Printers& printers);

    // Reloads the cached lists and lets the catalogue pre-fetch finish.
    void reload();
    // Stores a change to the configuration, in the store and in the state.
    template <class F>
    void configure(F&& change) {
        AppConfig c = h().getAppConfig();
        change(c);
        h().updateAppConfig(c);
        state->config = c;
    }

    DatabaseHelper& h() { return DatabaseHelper::instance(); }
    std::shared_ptr<Store> db() { return h().database(); }
    int count(const QString& table, const QString& where = {}, const Args& args = {});

    TempEnv env;
    std::unique_ptr<AppState> state;
};

}  // namespace ui
