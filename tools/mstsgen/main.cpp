// mstsgen: writes a synthetic MSTS installation (and optionally a program folder whose
// settings.bin points at it).
#include "tools/mstsgen/MstsGenerator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>

namespace {

// Prints the synopsis to stderr and returns 2, which main passes on as the exit status for a bad
// command line, kept apart from the 1 of a failed generation.
int usage()
{
    std::fprintf(stderr,
                 "usage: mstsgen --out DIR --engines N --wagons N --seed S [--consists N] [--routes N]\n"
                 "               [--activities N] [--faults] [--hostile] [--realistic] [--folder-case]\n"
                 "               [--program-folder DIR [--editor PROGRAM]]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    // Drops the program's own name so that the loop sees only options.
    args.removeFirst();

    GeneratorOptions options;
    QString programFolder;
    QString editor;
    bool haveOut = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Takes the argument after the option and moves i past it, so the outer loop does not read
        // the value as an option; false when the option is the last argument.
        auto value = [&](QString& out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        // Accepts only a whole number of zero or more: "-3" or "12x" make the option fail.
        auto number = [&](int& out) {
            QString text;
            bool ok = false;
            if (!value(text))
                return false;
            out = text.toInt(&ok);
            return ok && out >= 0;
        };
        bool ok = true;
        if (arg == QLatin1String("--out")) {
            ok = value(options.outDir);
            // --out is only counted as given when it also had a value.
            haveOut = ok;
        } else if (arg == QLatin1String("--engines")) {
            ok = number(options.engines);
        } else if (arg == QLatin1String("--wagons")) {
            ok = number(options.wagons);
        } else if (arg == QLatin1String("--seed")) {
            QString text;
            ok = value(text);
            // The seed is read as unsigned, so a negative or non-numeric seed fails the option.
            if (ok)
                options.seed = text.toUInt(&ok);
        } else if (arg == QLatin1String("--consists")) {
            ok = number(options.consists);
        } else if (arg == QLatin1String("--routes")) {
            ok = number(options.routes);
        } else if (arg == QLatin1String("--activities")) {
            ok = number(options.activitiesPerRoute);
        } else if (arg == QLatin1String("--faults")) {
            options.setAllFaults(true);
        } else if (arg == QLatin1String("--hostile")) {
            options.hostileFiles = true;
        } else if (arg == QLatin1String("--folder-case")) {
            options.copiedFolderCase = true;
        } else if (arg == QLatin1String("--realistic")) {
            options.realisticSize = true;
        } else if (arg == QLatin1String("--program-folder")) {
            ok = value(programFolder);
        } else if (arg == QLatin1String("--editor")) {
            ok = value(editor);
        } else {
            // Any option not listed above is refused along with its position in the line.
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "mstsgen: bad argument %s\n", qPrintable(arg));
            return usage();
        }
    }
    // --out is required, and --editor only makes sense together with --program-folder.
    if (!haveOut || (!editor.isEmpty() && programFolder.isEmpty()))
        return usage();

    QElapsedTimer timer;
    // Started before generation, so the printed seconds cover generation and the settings write.
    timer.start();
    const GeneratorResult result = MstsGenerator().generate(options);
    if (!result.ok) {
        std::fprintf(stderr, "mstsgen: %s\n", qPrintable(result.error));
        return 1;
    }
    // The settings are written only after generation succeeded, pointing at the folder just
    // generated.
    if (!programFolder.isEmpty() && !writeDemoSettings(programFolder, options.outDir, editor)) {
        std::fprintf(stderr, "mstsgen: cannot write %s/settings.bin\n", qPrintable(programFolder));
        return 1;
    }
    // Counts come from the result's lists; the size is bytesWritten divided by one million, e.g.
    // 2500000 bytes prints as 2.5 MB.
    std::printf("mstsgen: %lld engines, %lld wagons, %lld consists, %lld routes, %lld faults; %.1f MB in %.2f s\n",
                qlonglong(result.engines.size()), qlonglong(result.wagons.size()), qlonglong(result.consists.size()),
                qlonglong(result.routes.size()), qlonglong(result.faults.size()), double(result.bytesWritten) / 1e6,
                double(timer.elapsed()) / 1000.0);
    return 0;
}
