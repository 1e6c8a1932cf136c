// The open prompt as a person sees it, in a process of its own on a real X display:
//   file_chooser_peer DISPLAY FOLDER FILTER
// runs platform::PromptFileName (no answerer: the real chooser) on FOLDER with the
// filter text FILTER, waits until the chooser has read the folder, prints one line
// "LISTED <name>" for every entry it lists there and "FILTER <label>" for every entry of
// its type box, then closes it. Exits 0 after the chooser was seen and closed, 1
// otherwise; it never waits longer than 60 s.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include "platform/ui/ModalService.h"

namespace {

constexpr int kDeadlineMs = 60000;

void PrintListing(QFileDialog& dialog, QFileSystemModel& model, const QString& folder)
{
    const QModelIndex root = model.index(folder);
    for (int row = 0; row < model.rowCount(root); ++row) {
        const QModelIndex entry = model.index(row, 0, root);
        // A name the filter turns away is either left out or shown greyed.
        if (model.flags(entry) & Qt::ItemIsEnabled)
            std::printf("LISTED %s\n", model.fileName(entry).toUtf8().constData());
    }
    if (const auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        for (int i = 0; i < types->count(); ++i)
            std::printf("FILTER %s\n", types->itemText(i).toUtf8().constData());
    std::fflush(stdout);
}

// Catches the chooser as it is shown, before the event loop has delivered anything the
// folder's reader found, and prints the listing once the reader is done with FOLDER.
class ChooserWatch : public QObject {
public:
    explicit ChooserWatch(QString folder) : m_folder(std::move(folder)) {}
    bool seen = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QFileDialog*>(watched);
        if (!dialog || event->type() != QEvent::Show || seen)
            return false;
        auto* model = dialog->findChild<QFileSystemModel*>();
        if (!model)
            return false;
        seen = true;
        QPointer<QFileDialog> chooser(dialog);
        connect(model, &QFileSystemModel::directoryLoaded, this, [this, chooser, model](const QString& path) {
            if (!chooser || QDir(path) != QDir(m_folder))
                return;
            // The rows of the last batch are in; let the view take them, then read.
            QTimer::singleShot(0, chooser, [this, chooser, model] {
                PrintListing(*chooser, *model, m_folder);
                chooser->reject();
            });
        });
        return false;
    }

private:
    QString m_folder;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    ::setenv("DISPLAY", argv[1], 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication app(argc, argv);
    const QString folder = QDir(QString::fromUtf8(argv[2])).absolutePath();
    ChooserWatch watch(folder);
    app.installEventFilter(&watch);
    QTimer::singleShot(kDeadlineMs, &app, [] {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            modal->reject();
    });
    platform::ModalRequest request;
    request.kind = platform::ModalRequest::Kind::OpenFile;
    request.caption = L"Choose";
    request.fileName = (folder + QLatin1Char('/')).toStdWString();
    request.filter = QString::fromUtf8(argv[3]).toStdWString();
    request.flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    const BOOL chosen = platform::PromptFileName(nullptr, request);
    return watch.seen && !chosen ? 0 : 1;
}
