#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// The interface's line icons, drawn on a 24-unit grid in any colour, so that they look the
// same on every platform without an icon font.
enum class Icon {
    Cart,
    Inventory,
    Sun,
    Analytics,
    Settings,
    Receipt,
    Truck,
    Groups,
    Basket,
    Wallet,
    Bin,
    Coin,
    Clock,
    Tag,
    Upload,
    People,
    Globe,
    Logout,
    Menu,
    MoreVert,
    Restaurant,
    Rocket,
    Printer,
    Business,
    AdminPanel,
    Person,
    ManageAccounts,
    PointOfSale,
    Edit,
    ArrowBack,
    Backspace,
    Minimize,
    Maximize,
    Close,
    Add,
    DropDown,
    Scanner,
    Phone,
    Refresh,
    Calendar,
    Layers,
    Barcode,
    Category,
    Bank,
    Warning,
    CheckCircle,
    EventMarked,
    Download,
    FolderOpen,
    Document,
    TrendUp,
    TrendDown,
    Bolt,
    Terminal,
    Input,
    Output,
    Database,
    Table,
    ArrowForward,
    ArrowDownward,
    Cancel,
    Replay,
    ExpandMore,
    ExpandLess,
    Info,
    ErrorCircle,
    Play,
    Power,
};

namespace Icons {

// `size` logical pixels at the screen's pixel ratio; `mirrored` flips left and right (for
// direction-bound icons such as the back arrow under right-to-left).
QPixmap pixmap(Icon icon, const QColor& color, int size, bool mirrored = false);
QIcon icon(Icon icon, const QColor& color, bool mirrored = false);

}  // namespace Icons
