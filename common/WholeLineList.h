#pragma once

#include <QListWidget>

// A list that shows whole lines only, as a folder or file list does: the part of its
// height that holds no whole line stays empty below the last one, instead of showing
// a line cut in half.
class WholeLineList : public QListWidget {
    Q_OBJECT
public:
    explicit WholeLineList(QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void updateGeometries() override;

private:
    void keepWholeLines();

    bool m_keeping = false;
};
