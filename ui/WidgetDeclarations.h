#pragma once

// The widget classes that windows hold pointers to, declared once for every
// header that names them without needing their definitions.

class QAbstractItemView;
class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStandardItem;
class QTabWidget;
class QTableView;
class QTableWidget;
class QTimer;
class QToolButton;
class QVBoxLayout;
class QWidget;

class DBNavigator;
class DataSetModel;
class THejriDatePicker;
