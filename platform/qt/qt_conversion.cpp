// Conversions in a child program. The model's reader is outside input's
// first contact: it runs in glint, under glint's own limits and fence, and
// the viewer only reads the PLG file glint writes, as it reads any. The
// child is started by QProcess, which execs glint directly: no shell reads
// the names, and the viewer's process is never forked to run code of its
// own. While it runs a modal progress box shows glint's stages (its
// --progress lines) and a nested loop keeps the window painting; the box's
// Cancel, Esc or close box end the child.
#include "platform/qt/qt_conversion.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QProgressDialog>
#include <QTemporaryDir>

#include <unistd.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/common/backend_calls.h"
#include "platform/qt/qt_backend.h"
#include "tools/glint/cli/progress_line.h"

namespace qt_backend {

namespace {

// How long a cancelled child has to end on SIGTERM (glint then removes its
// temporaries) before it is killed.
constexpr int TERMINATE_GRACE_MS = 2000;

// The private folder of the file being handed to the shell, until the
// shell discards it.
QString g_made_folder;

void copy_out(const QByteArray& bytes, char* buffer, size_t capacity) {
    const size_t count =
        static_cast<size_t>(bytes.size()) < capacity ? static_cast<size_t>(bytes.size()) : capacity - 1;
    std::memcpy(buffer, bytes.constData(), count);
    buffer[count] = '\0';
}

// What a run of the helper came to.
struct HelperRun {
    bool cancelled = false;
    bool started = false;
    QProcess::ExitStatus exit_status = QProcess::NormalExit;
    int exit_code = 0;
    QString said;  // standard error without the progress lines
    QString start_error;
};

// The progress box's text for a --progress line: "reading the model 45%"
// becomes the stage and the bar's value; a stage without a percentage shows
// a busy bar.
void show_progress_line(QProgressDialog* box, const QString& heading, const QString& line) {
    QString stage = line.mid(static_cast<int>(std::strlen(PROGRESS_LINE_PREFIX)));
    int percent = -1;
    const int space = stage.lastIndexOf(QLatin1Char(' '));
    if (space > 0 && stage.endsWith(QLatin1Char('%'))) {
        bool ok = false;
        const int value = stage.mid(space + 1, stage.size() - space - 2).toInt(&ok);
        if (ok && value >= 0 && value <= 100) {
            percent = value;
            stage.truncate(space);
        }
    }
    box->setLabelText(heading + QStringLiteral("\n") + stage.left(1).toUpper() + stage.mid(1) + QStringLiteral("..."));
    if (percent < 0) {
        box->setRange(0, 0);
    } else {
        box->setRange(0, 100);
        box->setValue(percent);
    }
}

// A name is bytes, and QProcess hands its arguments over as text in the
// locale's encoding: a name that is not valid there (Latin-1 bytes under
// UTF-8) would reach the child as replacement characters, another file. So
// the child execs itself with the bytes as given, once QProcess has set up
// its streams; only if that fails does QProcess's own exec run, and report.
struct ByteArguments {
    std::vector<QByteArray> bytes;  // the program first
    std::vector<char*> pointers;    // into bytes, null-terminated, made before the fork

    explicit ByteArguments(std::vector<QByteArray> given) : bytes(std::move(given)) {
        for (QByteArray& argument : bytes) pointers.push_back(argument.data());
        pointers.push_back(nullptr);
    }
};

HelperRun run_helper(WindowHandle owner, const ByteArguments& command, const QString& title, const QString& heading) {
    HelperRun run;
    QProgressDialog box(widget_of(owner));
    // The text quotes the file's name: plain text, so a name that looks
    // like markup ("<u>", "&") shows as it is.
    auto* label = new QLabel(&box);
    label->setTextFormat(Qt::PlainText);
    box.setLabel(label);
    box.setWindowTitle(title);
    box.setLabelText(heading);
    box.setRange(0, 0);
    box.setAutoClose(false);
    box.setAutoReset(false);
    box.setMinimumDuration(0);
    box.setWindowModality(Qt::ApplicationModal);
    box.setMinimumWidth(360);

    QProcess process;
    process.setProgram(QFile::decodeName(command.bytes.front()));
    QStringList arguments;
    for (size_t i = 1; i < command.bytes.size(); ++i) arguments << QFile::decodeName(command.bytes[i]);
    process.setArguments(arguments);
    // After the fork: only the exec, which is safe there.
    process.setChildProcessModifier([&command] { execv(command.pointers[0], command.pointers.data()); });
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardInputFile(QProcess::nullDevice());
    QEventLoop loop;
    QByteArray pending;
    const auto take_lines = [&](bool all) {
        pending += process.readAllStandardError();
        for (;;) {
            int end = pending.indexOf('\n');
            if (end < 0 && !(all && !pending.isEmpty())) break;
            if (end < 0) end = static_cast<int>(pending.size());
            const QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            if (line.startsWith(QLatin1String(PROGRESS_LINE_PREFIX))) {
                show_progress_line(&box, heading, line);
            } else if (!line.trimmed().isEmpty()) {
                if (!run.said.isEmpty()) run.said += QLatin1Char('\n');
                run.said += line;
            }
        }
    };
    QObject::connect(&process, &QProcess::readyReadStandardError, &loop, [&] { take_lines(false); });
    QObject::connect(&process, &QProcess::finished, &loop, [&](int code, QProcess::ExitStatus status) {
        run.exit_code = code;
        run.exit_status = status;
        loop.quit();
    });
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        run.start_error = process.errorString();
        loop.quit();
    });
    QObject::connect(&box, &QProgressDialog::canceled, &loop, [&] {
        run.cancelled = true;
        loop.quit();
    });
    process.start();
    box.show();
    if (run.start_error.isEmpty()) loop.exec();
    run.started = run.start_error.isEmpty();
    if (run.cancelled && process.state() != QProcess::NotRunning) {
        process.terminate();
        if (!process.waitForFinished(TERMINATE_GRACE_MS)) {
            process.kill();
            process.waitForFinished(-1);
        }
    }
    take_lines(true);
    box.hide();
    reactivate(owner);
    return run;
}

QString file_name_of(const char* input) { return QFileInfo(QFile::decodeName(input)).fileName(); }

}  // namespace

QString helper_program(QString* looked) {
    const QDir own(QCoreApplication::applicationDirPath());
    QStringList candidates = {own.filePath(QStringLiteral("glint"))};
    if (own.canonicalPath() == QDir(QStringLiteral(GLINTVALE_VIEWER_BUILD_DIR)).canonicalPath())
        candidates.append(own.filePath(QStringLiteral(GLINTVALE_GLINT_FROM_VIEWER)));
    if (looked != nullptr) *looked = candidates.join(QStringLiteral(", "));
    for (const QString& candidate : candidates) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable()) return info.absoluteFilePath();
    }
    return QString();
}

}  // namespace qt_backend

using namespace qt_backend;

ConversionResult backend_convert_file(WindowHandle owner, ConversionKind kind, const char* input, char* output,
                                      size_t output_capacity, char* message, size_t message_capacity) {
    const bool model = kind == CONVERT_MODEL;
    const QString name = file_name_of(input);
    QString looked;
    const QString glint = helper_program(&looked);
    if (glint.isEmpty()) {
        copy_out(QStringLiteral("The converter glint is not installed beside the viewer (looked for %1).")
                     .arg(looked)
                     .toUtf8(),
                 message, message_capacity);
        return CONVERSION_REFUSED;
    }
    // A folder only the user may enter, removed with everything in it
    // unless the file goes to the shell.
    auto folder = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("glintvale-XXXXXX")));
    if (!folder->isValid()) {
        copy_out(QStringLiteral("No private temporary folder for %1: %2").arg(name, folder->errorString()).toUtf8(),
                 message, message_capacity);
        return CONVERSION_REFUSED;
    }
    const QString made = folder->filePath(model ? QStringLiteral("model.plg") : QStringLiteral("env.map"));
    std::vector<QByteArray> arguments = {QFile::encodeName(glint)};
    if (model) {
        arguments.insert(arguments.end(), {"convert"});
    } else {
        arguments.insert(arguments.end(), {"envmap", "pack", "--auto-panorama"});
    }
    // "--" before the input, so a name starting with '-' is a file.
    arguments.insert(arguments.end(), {"--progress", "-o", QFile::encodeName(made), "--", QByteArray(input)});
    const HelperRun run =
        run_helper(owner, ByteArguments(std::move(arguments)),
                   model ? QStringLiteral("Converting %1").arg(name) : QStringLiteral("Packing %1").arg(name),
                   model ? QStringLiteral("Converting %1 into a PLG object").arg(name)
                         : QStringLiteral("Packing %1 into an environment map").arg(name));
    if (run.cancelled) return CONVERSION_CANCELLED;
    const QByteArray made_bytes = QFile::encodeName(made);
    if (run.started && run.exit_status == QProcess::NormalExit && run.exit_code == 0 && QFileInfo(made).isFile() &&
        static_cast<size_t>(made_bytes.size()) < output_capacity) {
        folder->setAutoRemove(false);
        g_made_folder = folder->path();
        copy_out(made_bytes, output, output_capacity);
        return CONVERSION_MADE;
    }
    QString why = run.said;
    if (!run.started) {
        why = QStringLiteral("Can't run %1: %2").arg(glint, run.start_error);
    } else if (why.isEmpty()) {
        why = run.exit_status == QProcess::CrashExit
                  ? QStringLiteral("%1 ended abnormally on %2.").arg(glint, name)
                  : QStringLiteral("%1 made nothing of %2 (exit status %3).").arg(glint, name).arg(run.exit_code);
    }
    copy_out(why.toUtf8(), message, message_capacity);
    return CONVERSION_REFUSED;
}

void platform_discard_converted_file(const char* output) {
    if (output == nullptr || output[0] == '\0') return;
    QFile::remove(QFile::decodeName(output));
    // Only the folder this backend made for it.
    const QString folder = QFileInfo(QFile::decodeName(output)).absolutePath();
    if (!g_made_folder.isEmpty() && folder == g_made_folder) {
        QDir(folder).removeRecursively();
        g_made_folder.clear();
    }
}
