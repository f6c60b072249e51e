#pragma once

#include <QIcon>
#include <QList>
#include <QWidget>

#include "models/order.h"

class AppState;
class QLabel;
class QStackedWidget;
class QVBoxLayout;

// The delivery orders waiting to be settled, read from the store whatever their age, one card
// each; settling one takes its payment (cash, card or split), completes it, posts the money
// and prints its receipt.
class PendingDeliveriesScreen : public QWidget {
    Q_OBJECT

public:
    // A card wider than this shows its items beside the customer details.
    static constexpr int kSideBySideAbove = 600;

    explicit PendingDeliveriesScreen(AppState& state, QWidget* parent = nullptr);

    // The listed orders, newest first.
    const QList<Order>& deliveries() const { return _deliveries; }
    bool isLoading() const { return _loading; }
    bool hasLoaded() const { return _loaded; }

    // Reads the pending deliveries from the store again.
    void reload();
    // Opens the settlement dialog of `order`.
    void _showClosePaymentModal(const Order& order, bool arabic);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* _buildDeliveryCard(const Order& order, bool arabic);
    QWidget* _infoRow(const QIcon& icon, const QString& label, const QString& value,
                      QWidget* parent);
    void _rebuild();
    void _onStateChanged();
    bool _arabic() const;
    quint64 _cachedOrdersFingerprint() const;

    AppState& _state;
    QList<Order> _deliveries;
    bool _loading = false;
    bool _loaded = false;
    bool _reloadAgain = false;
    bool _builtArabic = false;
    quint64 _fingerprint = 0;

    QLabel* _title;
    QStackedWidget* _pages;
    QLabel* _emptyText;
    QWidget* _cardsHost;
    QVBoxLayout* _cardsLayout;
    QList<QWidget*> _cards;
};
