#pragma once
// Window layouts kept in the current user's registry: one key per form and component below a layout key,
// "<layout key>\<form>.<component>", so the components of several forms that share one layout key never
// overwrite each other. Keeping a layout is never worth an error: these functions do not throw, and a
// layout that cannot be read or stored is simply not kept.
#include <QString>
#include <functional>

class QHeaderView;
class QMainWindow;
class QSize;
class QSplitter;
class QWidget;
class TRegistry;

// The layout key of the tool panels and list windows.
inline constexpr QLatin1String kGuiLayoutKey("Software\\Marrowgate\\Brenwick\\1.x\\GUI");

// "<key>\<form>.<component>"; without a component, "<key>\<form>".
QString LayoutKey(const QString& key, const QString& form, const QString& component = QString());

// Runs `write` with the layout key open (created when missing); false when it cannot be stored.
bool WriteLayout(const QString& layoutKey, const std::function<void(TRegistry&)>& write);
// Runs `read` with the layout key open; false when nothing was stored there or it cannot be read.
bool ReadLayout(const QString& layoutKey, const std::function<void(const TRegistry&)>& read);

// A main window keeps its geometry and the state of its docks and toolbars; a splitter its sizes; a
// header its column widths, order and hidden columns. Restoring returns false when nothing fitting was kept.
bool SaveLayout(const QString& layoutKey, const QMainWindow& window);
bool RestoreLayout(const QString& layoutKey, QMainWindow& window);
// A top-level window keeps where it was and how large, maximised or not.
bool SaveWindowGeometry(const QString& layoutKey, const QWidget& window);
bool RestoreWindowGeometry(const QString& layoutKey, QWidget& window);
// A dialog that opens centred on whatever opened it keeps only its size; an empty size keeps none.
// Restoring never makes the window smaller than its layout allows nor larger than its screen.
bool SaveWindowSize(const QString& layoutKey, const QSize& size);
bool RestoreWindowSize(const QString& layoutKey, QWidget& window);
bool SaveLayout(const QString& layoutKey, const QSplitter& splitter);
bool RestoreLayout(const QString& layoutKey, QSplitter& splitter);
bool SaveLayout(const QString& layoutKey, const QHeaderView& header);
bool RestoreLayout(const QString& layoutKey, QHeaderView& header);
