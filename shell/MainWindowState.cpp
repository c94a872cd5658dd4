#include "shell/MainWindowState.h"

#include "common/SettingsStore.h"

#include <algorithm>

namespace MainWindowState {

int clampHeight(int wantedHeight)
{
    return std::max(wantedHeight, kMinMainFormHeight);
}

int centralHeightFor(int outerHeight)
{
    return outerHeight - kFrameAllowance - kStatusBarHeight;
}

int outerHeightFor(int centralHeight)
{
    return centralHeight + kFrameAllowance + kStatusBarHeight;
}

QVector<Placed> layoutFor(int h)
{
    QVector<Placed> p;
    auto add = [&p](const QString& name, int left, int top, int width, int height) {
        p.append({name, QRect(left, top, width, height)});
    };
    add(QStringLiteral("Toolbar1"), 0, 0, kClientWidth, 420);
    add(QStringLiteral("cmdStartErrors"), 7920, 35, 350, 330);
    add(QStringLiteral("Picture2"), 8520, 80, 1455, 255);
    add(QStringLiteral("Command3"), 6720, 40, 1095, 330);
    add(QStringLiteral("locList"), 120, 480, 4935, h - 4400);
    add(QStringLiteral("wagList"), 5220, 465, 4935, h - 4380);
    add(QStringLiteral("Label13"), 840, 1560, 3500, 420);
    add(QStringLiteral("Label14"), 5880, 1560, 3500, 420);
    // The strip, its number boxes, names, warning and paging buttons: one area for the
    // strip widget, from the dark end panels down to the paging buttons.
    add(QStringLiteral("stripArea"), 0, h - 3900, kClientWidth, 3900 - 2355 + 375);
    add(QStringLiteral("Shape4"), 90, h - 2355, 1695, 1290);
    add(QStringLiteral("Label12"), 375, h - 2310, 1300, 240);
    add(QStringLiteral("Command1"), 255, h - 1890, 255, 255);
    add(QStringLiteral("Command2"), 255, h - 1470, 255, 255);
    add(QStringLiteral("Image1"), 615, h - 1890, 480, 240);
    add(QStringLiteral("Image3"), 615, h - 1890, 480, 240);
    add(QStringLiteral("Image2"), 615, h - 1460, 480, 240);
    add(QStringLiteral("Image4"), 615, h - 1460, 480, 240);
    // The counters reach to the panel's right edge: six digits fit.
    add(QStringLiteral("Label3"), 1095, h - 1890, 645, 240);
    add(QStringLiteral("Label4"), 1095, h - 1470, 645, 240);
    add(QStringLiteral("Label5"), 1935, h - 1810, 1050, 240);
    add(QStringLiteral("Label6"), 1935, h - 1470, 1050, 240);
    add(QStringLiteral("Text2_0"), 3015, h - 1830, 5295, 315);
    add(QStringLiteral("Text2_1"), 3015, h - 1470, 5295, 315);
    // The totals panel belongs to the strip widget as well; it gets its own area so
    // the header boxes between the two stay ours.
    add(QStringLiteral("totalsArea"), 8475, h - 2355, 1695, 1290);
    return p;
}

QRect rectOf(const QVector<Placed>& layout, const QString& name)
{
    const auto it = std::find_if(layout.begin(), layout.end(),
                                 [&name](const Placed& placed) { return placed.name == name; });
    return it == layout.end() ? QRect() : it->twips;
}

void storeMainWindowPosition(SettingsStore& settings, int leftTwips, int topTwips,
                             int heightTwips, bool minimised)
{
    if (!minimised) {
        settings.setInteger(SettingKey::mainFormLeft, leftTwips);
        settings.setInteger(SettingKey::mainFormTop, topTwips);
    }
    settings.setInteger(SettingKey::mainFormHeight, heightTwips);
}

} // namespace MainWindowState
