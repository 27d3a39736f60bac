/*
 * Stores the layouts of windows, splitters and headers as registry values under a layout key built
 * from a base key, a form name and an optional component. Every read and write goes through
 * WithLayoutKey, which opens the key, runs a callback and turns exceptions into warnings. Reads
 * never create the key; writes do, and when a write fails they pass the failure to
 * TRegistry::TellUnsaved. A restore returns false when nothing was stored or Qt rejects the saved
 * bytes, and the widget then keeps its current layout.
 */
#include "platform/ui/Layouts.h"

#include "platform/sys/Registry.h"

#include <QHeaderView>
#include <QMainWindow>
#include <QScreen>
#include <QSplitter>

namespace
{

const QString kState = QStringLiteral("State");
const QString kGeometry = QStringLiteral("Geometry");
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");

QByteArray ReadState(const QString& layoutKey, const QString& name)
{
    QByteArray state;
    // If the key cannot be opened, the array stays empty, which the restorers treat as nothing
    // saved.
    ReadLayout(layoutKey, [&](const TRegistry& reg) { state = reg.ReadBinaryData(name); });
    return state;
}

bool WriteState(const QString& layoutKey, const QByteArray& state)
{
    return WriteLayout(layoutKey, [&](TRegistry& reg) { reg.WriteBinaryData(kState, state); });
}

} // namespace

QString LayoutKey(const QString& key, const QString& form, const QString& component)
{
    // Key "Base", form "Main" and component "Splitter" give "Base\Main.Splitter"; with no
    // component the result is "Base\Main".
    QString path = key + QLatin1Char('\\') + form;
    if (!component.isEmpty())
        path += QLatin1Char('.') + component;
    return path;
}

namespace
{

// Runs `use` on the layout key. A layout is never worth an error box of its own, but settings that cannot
// be stored at all are told once, with the reason.
bool WithLayoutKey(const QString& layoutKey, bool create, const std::function<void(TRegistry&)>& use)
{
    TRegistry reg;
    try
    {
        if (reg.OpenKey(layoutKey, create))
        {
            use(reg);
            return true;
        }
    }
    catch (const std::exception& e)
    {
        // An exception from OpenKey or from `use` is only logged, and the function then returns
        // false.
        qWarning("Layout under %s not %s: %s", qPrintable(layoutKey), create ? "kept" : "read", e.what());
    }
    // Only writes report the failure; a layout that cannot be read just leaves the widget's own
    // layout in place.
    if (create)
        TRegistry::TellUnsaved(reg.LastError());
    return false;
}

} // namespace

bool WriteLayout(const QString& layoutKey, const std::function<void(TRegistry&)>& write)
{
    return WithLayoutKey(layoutKey, true, write);
}

bool ReadLayout(const QString& layoutKey, const std::function<void(const TRegistry&)>& read)
{
    return WithLayoutKey(layoutKey, false, [&read](TRegistry& reg) { read(reg); });
}

bool SaveLayout(const QString& layoutKey, const QMainWindow& window)
{
    return WriteLayout(layoutKey,
                       [&](TRegistry& reg)
                       {
                           reg.WriteBinaryData(kGeometry, window.saveGeometry());
                           reg.WriteBinaryData(kState, window.saveState());
                       });
}

bool RestoreLayout(const QString& layoutKey, QMainWindow& window)
{
    const QByteArray geometry = ReadState(layoutKey, kGeometry);
    const QByteArray state = ReadState(layoutKey, kState);
    // Geometry and state are restored independently, and either one succeeding counts as restored.
    const bool placed = !geometry.isEmpty() && window.restoreGeometry(geometry);
    const bool arranged = !state.isEmpty() && window.restoreState(state);
    return placed || arranged;
}

bool SaveWindowGeometry(const QString& layoutKey, const QWidget& window)
{
    return WriteLayout(layoutKey,
                       [&](TRegistry& reg) { reg.WriteBinaryData(kGeometry, window.saveGeometry()); });
}

bool RestoreWindowGeometry(const QString& layoutKey, QWidget& window)
{
    const QByteArray geometry = ReadState(layoutKey, kGeometry);
    return !geometry.isEmpty() && window.restoreGeometry(geometry);
}

bool SaveWindowSize(const QString& layoutKey, const QSize& size)
{
    // An empty size, such as 0 by 300, is stored as 0 by 0, which RestoreWindowSize treats as
    // nothing saved.
    const bool kept = !size.isEmpty();
    return WriteLayout(layoutKey,
                       [&](TRegistry& reg)
                       {
                           reg.WriteInteger(kWidth, kept ? size.width() : 0);
                           reg.WriteInteger(kHeight, kept ? size.height() : 0);
                       });
}

bool RestoreWindowSize(const QString& layoutKey, QWidget& window)
{
    QSize size;
    ReadLayout(layoutKey, [&](const TRegistry& reg)
               { size = QSize(reg.ReadInteger(kWidth, 0), reg.ReadInteger(kHeight, 0)); });
    // Missing values default to 0, and a zero or negative side means nothing was saved, so the
    // window is left untouched.
    if (size.width() <= 0 || size.height() <= 0)
        return false;
    // A stored 2000 by 300, with a minimum of 400 by 350 on a screen whose available area is 1920
    // by 1040, becomes 2000 by 350 and then 1920 by 350.
    size = size.expandedTo(window.minimumSizeHint());
    if (const QScreen* screen = window.screen())
        size = size.boundedTo(screen->availableGeometry().size());
    window.resize(size);
    return true;
}

bool SaveLayout(const QString& layoutKey, const QSplitter& splitter)
{
    // A splitter or a header keeps its single blob under the value "State".
    return WriteState(layoutKey, splitter.saveState());
}

bool RestoreLayout(const QString& layoutKey, QSplitter& splitter)
{
    const QByteArray state = ReadState(layoutKey, kState);
    return !state.isEmpty() && splitter.restoreState(state);
}

bool SaveLayout(const QString& layoutKey, const QHeaderView& header)
{
    return WriteState(layoutKey, header.saveState());
}

bool RestoreLayout(const QString& layoutKey, QHeaderView& header)
{
    const QByteArray state = ReadState(layoutKey, kState);
    return !state.isEmpty() && header.restoreState(state);
}
