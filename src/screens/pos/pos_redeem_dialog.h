#pragma once

#include <QFuture>
#include <QPointer>
#include <QString>
#include <optional>

#include "models/app_config.h"
#include "models/customer.h"
#include "widgets/card_dialog.h"

class AppState;
class BusyButton;
class QLabel;
class QLineEdit;
class QPushButton;

// Points per dirham of voucher value: the configured points_per_voucher_aed, or 100 when it
// is not above 0.
double voucherConversionRate(const std::optional<AppConfig>& config);
// The voucher value of `points` at that rate, unrounded.
double voucherValueFor(double points, const std::optional<AppConfig>& config);

// Turns loyalty points of the linked customer into a discount voucher: stores it, takes the
// points off the customer, prints it and shows the code. Texts follow the configured language.
class RedeemDialog : public CardDialog {
    Q_OBJECT

public:
    // `screen` is the sales screen: the confirmation opens only while it still exists.
    RedeemDialog(QWidget* screen, AppState& state, const Customer& customer);

    QLineEdit* pointsField() const { return _points; }

    void reject() override;

private:
    void _refreshValue();
    QFuture<void> _redeem();

    AppState& _state;
    const Customer _customer;
    const bool _arabic;
    QPointer<QWidget> _screen;

    QLineEdit* _points;
    QLabel* _value;
    BusyButton* _redeemButton;
};

// "Voucher Created!": the value and the code, which can be selected and copied.
class VoucherCreatedDialog : public CardDialog {
    Q_OBJECT

public:
    VoucherCreatedDialog(QWidget* anyWidgetInWindow, const QString& code, double value,
                         bool arabic);
};
