#pragma once
// Scripted doubles of the two spreadsheet applications the import drives, registered in
// the automation layer in place of the real ones. Each holds one sheet and answers
// exactly the members the import is meant to use, spelled as the application spells
// them; a member it does not know fails the test. A failure can be scripted at any
// member or cell. Every call is logged as "Object.member", and objects handed out are
// counted, so that a test can see that all of them were released.

#include "platform/automation.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

struct ExcelDouble {
    // The active sheet: cell values by (row, column), counted from 1.
    std::map<std::pair<int, int>, AutomationValue> values;
    int usedCols = 1;
    int usedRows = 1;
    // Width (points) and font size of the cells of row 1, by column.
    std::map<int, double> widths;
    std::map<int, double> fontSizes;
    double defaultWidth = 48;
    double defaultFontSize = 10;

    // Failures: Excel cannot be created; a member fails wherever it is called
    // ("Workbooks", "Open", "Columns", "Rows", "Close", "quit"); reading a cell's value
    // fails.
    bool failCreate = false;
    QString failingMember;
    std::optional<std::pair<int, int>> failingCell;
    // The scripted failure is an Excel that did not answer in time and was ended.
    bool noAnswer = false;

    // What happened.
    std::vector<QString> log;
    QString openedFile;
    bool visible = false;
    int created = 0;
    int liveObjects = 0;
    // Called on every member call, before it is answered (the name as "Object.member").
    std::function<void(const QString& call)> onCall;

    bool called(const QString& call) const;
    automation::Factory factory();
};

struct OfficeDouble {
    // The first sheet: the texts cells show by (column, row), counted from 0, and the
    // end of the used area.
    std::map<std::pair<int, int>, QString> shown;
    int endCol = 0;
    int endRow = 0;
    // Column widths in hundredths of a millimetre.
    std::map<int, int> widths;
    int defaultWidth = 2258;

    // Whether the document writes its first sheet as text (storeToURL with the CSV
    // filter), each cell as shown, every text quoted. An office that does not answers
    // with an error, and the import copies cell by cell.
    bool writesSheetText = false;
    // Written in place of the sheet's text, when set.
    std::optional<QByteArray> sheetText;
    // How long writing the sheet takes.
    int writeMs = 0;
    // Whether the office tells a workbook's type and its filter (TypeDetection) and loads
    // a spreadsheet model by them, without a frame; an office that cannot is asked to
    // load the workbook in a frame of its desktop.
    bool loadsModels = false;
    QString detectedType = QStringLiteral("calc_MS_Excel_97"); // "" for a file not known
    QString loadedFilter;                                      // the filter a model was loaded with
    bool loadedReadOnly = false;                               // whether it was loaded read-only
    // The load's MacroExecutionMode and UpdateDocMode, of whichever load it was.
    std::map<QString, int> loadModes;

    bool failCreate = false;
    QString failingMember; // e.g. "LoadComponentFromURL", "getSheets", "close"
    // The scripted failure is an office that did not answer in time and was ended.
    bool noAnswer = false;
    std::optional<std::pair<int, int>> failingCell; // (column, row): its getstring fails

    std::vector<QString> log;
    QString loadedUrl;
    QString storedUrl;     // where the sheet's text was written
    QString storedOptions; // the filter and its options, "filter|options"
    bool closed = false;
    int created = 0;
    int liveObjects = 0;
    std::function<void(const QString& call)> onCall;

    bool called(const QString& call) const;
    // The sheet as the office writes it as text.
    QByteArray sheetAsText() const;
    automation::Factory factory();
};

// Registers a backend for the life of the object and puts the previous one back.
class BackendScope {
public:
    BackendScope(const QString& progId, automation::Factory factory)
        : progId_(progId)
        , previous_(automation::registerBackend(progId, std::move(factory))) {}
    ~BackendScope() { automation::registerBackend(progId_, previous_); }
    BackendScope(const BackendScope&) = delete;
    BackendScope& operator=(const BackendScope&) = delete;

private:
    QString progId_;
    automation::Factory previous_;
};
