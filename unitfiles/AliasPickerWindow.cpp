#include "unitfiles/AliasPickerWindow.h"

#include "common/MstsPath.h"
#include "common/Numbers.h"
#include "common/WindowPlacement.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeView>

namespace {

struct PickerTexts {
    const char* caption;
    const char* request;
    const char* hint;
    const char* pattern;
};

PickerTexts textsOf(AliasPickerWindow::Kind kind)
{
    switch (kind) {
    case AliasPickerWindow::Kind::EngineCab:
        return {"Alias engine cabview from folder", "Please select the path for the source cabview",
                "An engine cabview file has the extension .CVF.", "*.cvf"};
    case AliasPickerWindow::Kind::CabSound:
        return {"Alias cab sounds from folder", "Please select the path for the source cab sounds",
                "A cab sound file has the extension .SMS.  There are two files like this inside the sound folder. "
                "This one is for the cabview sounds.",
                "*.sms"};
    case AliasPickerWindow::Kind::EngineSound:
        break;
    }
    return {"Alias engine sounds from folder", "Please select the path for the source engine sounds",
            "An engine sound file has the extension .SMS.  There are two files like this inside the sound folder. "
            "This one is for the engine sounds.",
            "*.sms"};
}

const char* const kYellow = "background-color: rgb(229, 241, 159);";

} // namespace

AliasPickerWindow::AliasPickerWindow(Kind kind, const QString& startFolder, QWidget* parent)
    : QDialog(parent, fixedDialogFlags())
{
    const PickerTexts texts = textsOf(kind);
    m_pattern = QString::fromLatin1(texts.pattern);
    setObjectName(kind == Kind::EngineCab ? QStringLiteral("frmAliasEngCab")
                  : kind == Kind::CabSound ? QStringLiteral("frmAliasCabSnd")
                                           : QStringLiteral("frmAliasEngSnd"));
    setWindowTitle(QString::fromLatin1(texts.caption));
    const qreal dpi = logicalDpiY();
    auto px = [dpi](int twips) { return twipsToPixels(twips, dpi); };
    QFont font = this->font();
    font.setPointSizeF(9.75);
    setFont(font);

    Label1 = new QLabel(QString::fromLatin1(texts.request), this);
    QFont bold = font;
    bold.setBold(true);
    Label1->setFont(bold);
    lblPath = new QLabel(this);
    lblPath->setFrameShape(QFrame::Box);
    lblPath->setStyleSheet(QString::fromLatin1(kYellow));
    lblPath->setMinimumWidth(px(6015));
    lblPath->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_model = new QFileSystemModel(this);
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_model->setRootPath(QDir::rootPath());
    Dir1 = new QTreeView(this);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setModel(m_model);
    Dir1->setRootIndex(m_model->index(QDir::rootPath()));
    for (int column = 1; column < m_model->columnCount(); ++column)
        Dir1->hideColumn(column);
    Dir1->header()->hide();
    // Folders lie deep below the root, each level indented: the column grows with the
    // names and the tree scrolls sideways, so no name is cut.
    Dir1->header()->setStretchLastSection(false);
    Dir1->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    Dir1->setTextElideMode(Qt::ElideNone);
    Dir1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A step of one character a level, as a folder list has: deep installations keep
    // their names in the tree's width.
    Dir1->setIndentation(qMax(8, Dir1->fontMetrics().averageCharWidth()));
    Dir1->setStyleSheet(QString::fromLatin1(kYellow));
    Dir1->setMinimumSize(px(3615), px(1980));

    File1 = new QListWidget(this);
    File1->setObjectName(QStringLiteral("File1"));
    File1->setStyleSheet(QString::fromLatin1(kYellow));
    File1->setMinimumSize(px(3615), px(570));

    Label2 = new QLabel(QString::fromLatin1(texts.hint), this);
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label2->setMinimumWidth(px(2055));
    // A window does not ask its layout for the height a wrapped text needs at a given
    // width, so the hint asks for it at its narrowest.
    Label2->setMinimumHeight(Label2->heightForWidth(px(2055)));
    Command1 = new QPushButton(QStringLiteral("&Set"), this);
    Command1->setDefault(true);
    Command2 = new QPushButton(QStringLiteral("&Cancel"), this);
    Label3 = new QLabel(this);
    Label3->hide();

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0, 1, 2);
    grid->addWidget(lblPath, 1, 0, 1, 2);
    grid->addWidget(Dir1, 2, 0, 3, 1);
    grid->addWidget(Label2, 2, 1);
    grid->addWidget(Command1, 3, 1);
    grid->addWidget(Command2, 4, 1);
    grid->addWidget(File1, 5, 0);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(2, 1);

    // The file system model reads folders in the background and inserts their rows
    // later, and other programs add and remove folders meanwhile, which moves the start
    // folder away again: it is shown again as they come, until the user takes over the
    // tree.
    for (QWidget* user : {static_cast<QWidget*>(Dir1), Dir1->viewport(),
                          static_cast<QWidget*>(Dir1->verticalScrollBar()),
                          static_cast<QWidget*>(Dir1->horizontalScrollBar())})
        user->installEventFilter(this);
    m_revealAgain.setSingleShot(true);
    connect(&m_revealAgain, &QTimer::timeout, this, [this] { revealFolder(); });
    auto revealLater = [this] {
        if (m_revealing)
            m_revealAgain.start(0);
    };
    connect(m_model, &QFileSystemModel::directoryLoaded, this, revealLater);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, revealLater);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, revealLater);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, revealLater);

    connect(Dir1, &QTreeView::clicked, this, [this](const QModelIndex& index) { setFolder(m_model->filePath(index)); });
    connect(Dir1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) {
                if (index.isValid() && m_model->filePath(index) != m_folder)
                    setFolder(m_model->filePath(index));
            });
    connect(File1, &QListWidget::itemClicked, this, [this] { File1_Click(); });
    connect(File1, &QListWidget::currentItemChanged, this, [this] { File1_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });

    resize(px(6300), px(3765));
    // A start folder that cannot be shown leaves the tree at its root.
    if (!startFolder.isEmpty() && QFileInfo(startFolder).isDir()) {
        setFolder(QFileInfo(startFolder).absoluteFilePath());
        // Read at once: its sub-folders are what the user picks from. The model's root
        // path stays the file system's root, as the model sorts only below it.
        const QModelIndex start = m_model->index(m_folder);
        if (m_model->canFetchMore(start))
            m_model->fetchMore(start);
        m_revealing = true;
        revealFolder();
    } else {
        setFolder(QDir::rootPath());
    }
    placeWindow(this, std::nullopt, parent);
}

void AliasPickerWindow::revealFolder()
{
    const QModelIndex index = m_model->index(m_folder);
    if (!m_revealing || !index.isValid())
        return;
    // Opened down to it and open itself, selected; its own folder at the top of the
    // tree, so it shows where it lies and what it holds, with the names in view.
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        Dir1->expand(up);
    Dir1->expand(index);
    if (Dir1->currentIndex() != index)
        Dir1->setCurrentIndex(index);
    const QModelIndex above = index.parent().isValid() ? index.parent() : index;
    Dir1->scrollTo(above, QAbstractItemView::PositionAtTop);
    Dir1->scrollTo(index, QAbstractItemView::EnsureVisible);
    // Sideways as far as the folder above it, but never so far that a row in view
    // loses the start of its name: near the end of the tree the folders above it, and
    // below its own the folders that follow theirs, are in view as well.
    int left = Dir1->visualRect(above).left();
    const int height = Dir1->viewport()->height();
    for (QModelIndex row = Dir1->indexAt(QPoint(0, 0)); row.isValid(); row = Dir1->indexBelow(row)) {
        const QRect place = Dir1->visualRect(row);
        if (place.top() >= height)
            break;
        left = qMin(left, place.left());
    }
    QScrollBar* sideways = Dir1->horizontalScrollBar();
    sideways->setValue(sideways->value() + left - Dir1->indentation());
}

bool AliasPickerWindow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::KeyPress:
        m_revealing = false;
        break;
    case QEvent::Show:
    case QEvent::Resize:
        // The tree's size is known now (or a scroll bar took part of it): scrolled
        // again to fit it.
        if (m_revealing && (watched == Dir1 || watched == Dir1->viewport()))
            m_revealAgain.start(0);
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

QString AliasPickerWindow::pick(Kind kind, const QString& startFolder, QWidget* parent)
{
    AliasPickerWindow window(kind, startFolder, parent);
    window.exec();
    return window.result();
}

void AliasPickerWindow::setFolder(const QString& folder)
{
    m_folder = QDir::cleanPath(folder);
    const QModelIndex index = m_model->index(m_folder);
    if (index.isValid() && Dir1->currentIndex() != index) {
        Dir1->setCurrentIndex(index);
        Dir1->expand(index);
        Dir1->scrollTo(index);
    }
    Label3->setText(QDir::toNativeSeparators(m_folder));
    strip();
    listFiles();
}

void AliasPickerWindow::listFiles()
{
    const QSignalBlocker block(File1);
    File1->clear();
    File1->addItems(MstsPath::listFiles(m_folder, m_pattern));
    File1->setCurrentRow(-1);
}

void AliasPickerWindow::File1_Click()
{
    QListWidgetItem* item = File1->currentItem();
    if (!item || !item->isSelected())
        return;
    Label3->setText(QDir::toNativeSeparators(MstsPath::join(m_folder, item->text())));
    strip();
}

void AliasPickerWindow::strip()
{
    const QString text = Label3->text();
    const QString trains = QDir::separator() + QStringLiteral("TRAINS");
    const qsizetype at = text.indexOf(trains, 0, Qt::CaseInsensitive);
    const QString up = QStringLiteral("..") + QDir::separator();
    lblPath->setText(at < 0 ? up + text : up + text.mid(at + 1));
}

void AliasPickerWindow::Command1_Click()
{
    QListWidgetItem* item = File1->currentItem();
    if (!item || !item->isSelected())
        return;
    m_result = QDir::fromNativeSeparators(Label3->text());
    accept();
}

void AliasPickerWindow::Command2_Click()
{
    reject();
}

void AliasPickerWindow::reject()
{
    // The close box and Esc count as "&Cancel".
    m_result.clear();
    QDialog::reject();
}
