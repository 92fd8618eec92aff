# Precompiled headers: the Qt, standard and test-framework headers that most
# files of a library include are parsed once per library instead of once per
# file (parsing them was half of each file's compile time). Only headers from
# outside the project go here, so that editing our own headers rebuilds no
# precompiled header. ZELKAF_PCH=OFF builds without them.
option(ZELKAF_PCH "Build with precompiled headers" ON)

set(ZELKAF_PCH_CORE
  <algorithm> <cmath> <exception> <functional> <limits> <memory> <optional>
  <stdexcept> <string> <vector>
  <QByteArray> <QDate> <QDateTime> <QFile> <QFileInfo> <QHash> <QList>
  <QObject> <QPointer> <QRegularExpression> <QSet> <QString> <QStringList>
  <QVariant>)

set(ZELKAF_PCH_WIDGETS ${ZELKAF_PCH_CORE}
  <QApplication> <QCheckBox> <QCloseEvent> <QComboBox> <QDialog> <QEvent>
  <QFormLayout> <QFrame> <QGridLayout> <QGroupBox> <QHBoxLayout>
  <QHeaderView> <QJsonObject> <QKeyEvent> <QLabel> <QLineEdit> <QListWidget>
  <QPainter> <QPixmap> <QPlainTextEdit> <QPushButton> <QRadioButton>
  <QTabWidget> <QTableView> <QTableWidget> <QToolButton> <QVBoxLayout>
  <QWidget>)

set(ZELKAF_PCH_TESTS ${ZELKAF_PCH_WIDGETS}
  <gtest/gtest.h> <QCoreApplication> <QDir> <QSignalSpy> <QTemporaryDir>
  <QTest> <QTimer> <QVariantMap>)

# zelkaf_pch(target CORE|WIDGETS|TESTS) gives the target its own precompiled
# header; zelkaf_pch_reuse(target from) lets it use another target's, which
# needs the same compiler options.
function(zelkaf_pch target set)
  if(ZELKAF_PCH)
    target_precompile_headers(${target} PRIVATE ${ZELKAF_PCH_${set}})
  endif()
endfunction()
function(zelkaf_pch_reuse target from)
  if(ZELKAF_PCH)
    target_precompile_headers(${target} REUSE_FROM ${from})
  endif()
endfunction()
