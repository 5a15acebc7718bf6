/*
 * Turns a subcommand's argument list into an Args record and carries the tool's text to stdout and
 * stderr. ParseArgs sorts each argument into positional, option or flag, and lookups such as
 * IntOption read that record afterwards. Bad input leaves either of them as a UsageError, while
 * Err counts its calls for ErrorLines to report.
 */
#include "cli.h"

#include <cstdio>

namespace ruvo::cli {

int Args::IntOption(const QString& name, int fallback) const {
    if (!options.contains(name))
        return fallback;
    bool ok = false;
    const int v = options.value(name).toInt(&ok);
    // toInt also fails beyond the int range, so "3000000000" is refused just like "abc" and "-1".
    if (!ok || v < 0)
        throw UsageError{QStringLiteral("选项 --%1 需要一个非负整数").arg(name)};
    return v;
}

Args ParseArgs(const QStringList& argv, const QStringList& valueOptions, const QStringList& flagOptions) {
    Args a;
    for (qsizetype i = 0; i < argv.size(); ++i) {
        QString s = argv[i];
        // "-o" is the short spelling of a one-letter option.
        if (s.size() == 2 && s[0] == QLatin1Char('-') && s[1] != QLatin1Char('-') &&
            (valueOptions.contains(s.mid(1)) || flagOptions.contains(s.mid(1))))
            s.prepend(QLatin1Char('-'));
        // A bare "--" counts as positional and does not end option parsing.
        if (!s.startsWith(QStringLiteral("--")) || s == u"--") {
            a.positional << s;
            continue;
        }
        QString name = s.mid(2);
        QString value;
        bool inlineValue = false;
        // Only the first "=" splits, so "--info=A=B" gives the name "info" and the value "A=B".
        if (const qsizetype eq = name.indexOf(QLatin1Char('=')); eq >= 0) {
            value = name.mid(eq + 1);
            name.truncate(eq);
            inlineValue = true;
        }
        if (valueOptions.contains(name)) {
            if (!inlineValue) {
                if (i + 1 >= argv.size())
                    throw UsageError{QStringLiteral("选项 --%1 缺少参数").arg(name)};
                // The next argument is taken whatever it looks like, even when it starts with
                // dashes.
                value = argv[++i];
            }
            // On a repeat the last value wins here, while lists keeps them all.
            a.options[name] = value;
            a.lists[name] << value;
        } else if (flagOptions.contains(name) && !inlineValue) {
            a.flags << name;
        } else {
            throw UsageError{QStringLiteral("未知选项 --%1").arg(name)};
        }
    }
    return a;
}

void Out(const QByteArray& utf8) {
    std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stdout);
}

void Out(const QString& text) { Out(text.toUtf8()); }

namespace {
int errorLines = 0;
} // namespace

int ErrorLines() { return errorLines; }

void Err(const QString& text) {
    ++errorLines;
    const QByteArray b = text.toUtf8() + '\n';
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stderr);
}

} // namespace ruvo::cli
