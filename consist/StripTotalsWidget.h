#pragma once

#include <QWidget>

class ConsistModel;
class QLabel;

// The totals box at the right of the strip's buttons: mass in tonnes and imperial
// tons, length in metres and feet, number of wagons, each with its unit. The main
// window places it at (8475, H - 2355) twips, kWidthTwips x kHeightTwips.
class StripTotalsWidget : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidthTwips = 1695;
    static constexpr int kHeightTwips = 1290;

    explicit StripTotalsWidget(ConsistModel& model, QWidget* parent = nullptr);

    QLabel* lblWeight = nullptr;
    QLabel* lblImpTon = nullptr;
    QLabel* lblLenght = nullptr;
    QLabel* lblFeet = nullptr;
    QLabel* lblWagons = nullptr;
    QLabel* Label7 = nullptr;  // "tons"
    QLabel* Label11 = nullptr; // "Imp.ton"
    QLabel* Label8 = nullptr;  // "meters"
    QLabel* Label9 = nullptr;  // "feet"
    QLabel* Label10 = nullptr; // "wagons"

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showTotals();

    ConsistModel& m_model;
};
