// A window with one focused line edit, the target of the hot-key typing
// tests. Reports on standard output, one line each: "ready" once it is
// shown and focused, "key <name>" for every key press the line edit gets,
// and "text <text>" after every change of its text.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaEnum>
#include <cstdio>

namespace {

void report(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

class KeyReporter : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            const char *name = QMetaEnum::fromType<Qt::Key>().valueToKey(key->key());
            report(QStringLiteral("key %1").arg(QLatin1String(name ? name : "?")));
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--help") == 0) {
            std::puts("Usage: hotkey_typing_target\nShows a focused line edit and reports its "
                      "key presses and text on standard output.");
            return 0;
        }
    }
    QApplication app(argc, argv);
    QLineEdit edit;
    edit.setWindowTitle(QStringLiteral("Kairon typing target"));
    KeyReporter reporter;
    edit.installEventFilter(&reporter);
    QObject::connect(&edit, &QLineEdit::textChanged,
                     [](const QString &text) { report(QStringLiteral("text ") + text); });
    edit.resize(400, 40);
    edit.show();
    edit.activateWindow();
    edit.setFocus();
    report(QStringLiteral("ready"));
    return app.exec();
}
