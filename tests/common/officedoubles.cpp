/*
 * Builds fake Excel and office-suite object trees whose answers come from closures over an
 * ExcelDouble or OfficeDouble. A factory makes the application's root node, and member calls on a
 * node return plain values or freshly made child nodes, so the import walks the tree as it would
 * walk the real one. Calls and property writes pass through one wrapper that logs them, runs the
 * test's hook and throws any scripted failure before the handler answers. Nodes keep what was
 * opened, loaded or stored in the double, which they hold by reference, so the double must outlive
 * them. Misuse by the import is recorded as a test failure, while a scripted failure is only
 * thrown, since the import is expected to cope with it.
 */
#include "common/officedoubles.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <thread>

namespace {

using Kind = AutomationValue::Kind;
using Handler = std::function<AutomationValue(const QString& member, const automation::Args& args)>;
using Setter = std::function<void(const QString& member, const AutomationValue& value)>;

// One object of a double.
class Node : public AutomationObject {
public:
    // Takes the double's counter by reference and raises it here, and the destructor lowers it, so
    // the count returns to zero only when the last holder of each node has let go. A node
    // destroyed after its double would write to a dead counter.
    Node(int& live, Handler handler, Setter setter)
        : live_(live)
        , handler_(std::move(handler))
        , setter_(std::move(setter)) {
        ++live_;
    }
    ~Node() override { --live_; }

    AutomationValue call(const QString& name, const automation::Args& args) override {
        return handler_(name, args);
    }
    void setProperty(const QString& name, const AutomationValue& value) override {
        setter_(name, value);
    }

private:
    int& live_;
    Handler handler_;
    Setter setter_;
};

// The struct the office suite's bridge makes: a property value.
class PropertyValueNode : public Node {
public:
    using Node::Node;
    // Filled by the setter made for Bridge_GetStruct and read directly by the load and store
    // handlers, which reach these fields through a dynamic_cast from the plain object pointer.
    QString name;
    AutomationValue value;
};

// ADD_FAILURE marks the test as failed without leaving the function, and the throw then ends the
// call. The test therefore stays failed even if the import catches the error and carries on. Being
// noreturn, it also lets a handler end with this call instead of a return value.
[[noreturn]] void unknown(const QString& object, const QString& member) {
    ADD_FAILURE() << "the import called " << object.toStdString() << "." << member.toStdString()
                  << ", which the double does not know";
    throw PlatformError(QStringLiteral("Unknown name"));
}

// The arguments must be of these kinds.
void expectArgs(const QString& object, const QString& member, const automation::Args& args,
                std::initializer_list<Kind> kinds) {
    // The sizes are compared first because std::equal takes no end for the second range and would
    // read past a shorter list of kinds. Kinds must match exactly, with no conversion: {Kind::Int,
    // Kind::Int} rejects a text in either place. An empty list means a call without arguments,
    // which is also how reading a property arrives here.
    bool ok = args.size() == kinds.size() &&
              std::equal(args.begin(), args.end(), kinds.begin(),
                         [](const AutomationValue& a, Kind k) { return a.kind() == k; });
    if (!ok) {
        ADD_FAILURE() << object.toStdString() << "." << member.toStdString()
                      << " called with the wrong arguments";
        throw PlatformError(QStringLiteral("Wrong arguments"));
    }
}

// A scripted failure: an error of the application, or one that did not answer in time.
std::exception_ptr scriptedFailure(bool noAnswer, const QString& message) {
    // Returned as an exception_ptr because the two cases throw different types; the caller raises
    // it with rethrow_exception. Neither case records a test failure.
    if (noAnswer)
        return std::make_exception_ptr(AutomationError(AutomationError::Cause::NoAnswer, message));
    return std::make_exception_ptr(PlatformError(message));
}

// A node of a double: logs each call, fails the scripted member, then answers.
template <class Double, class NodeType = Node>
std::shared_ptr<NodeType> node(Double& d, const QString& object, Handler handler,
                               Setter setter = {}) {
    // Shared by calls and property writes, so both appear in the log in the order they happened.
    // The double is captured by reference, the object's name by value, since the closure outlives
    // this function's arguments.
    auto before = [&d, object](const QString& member) {
        QString call = object + '.' + member;
        // Logged before anything can throw, so a call that is scripted to fail still shows up in
        // the log.
        d.log.push_back(call);
        // Runs before the scripted failure is checked and before the handler reads the double, so
        // a hook that changes the double can affect the answer to this very call.
        if (d.onCall)
            d.onCall(call);
        // Compares the bare member, not "Object.member". With "Count" scripted, both Columns.Count
        // and Rows.Count fail; with "getByIndex", both the office's Sheets and its Columns do.
        if (member == d.failingMember)
            std::rethrow_exception(
                scriptedFailure(d.noAnswer, QStringLiteral("Scripted failure of ") + call));
    };
    Handler calls = [before, handler](const QString& member, const automation::Args& args) {
        before(member);
        return handler(member, args);
    };
    Setter sets = [before, setter, object](const QString& member, const AutomationValue& value) {
        before(member);
        // A node made without a setter accepts no property writes: the attempt is logged, then
        // reported as an unknown member.
        if (!setter)
            unknown(object, member);
        setter(member, value);
    };
    return std::make_shared<NodeType>(d.liveObjects, calls, sets);
}

// ---- Excel ----------------------------------------------------------------------------

AutomationObjectPtr excelCount(ExcelDouble& x, const QString& object, int count) {
    // The count is copied when the Columns or Rows object is made. Changing usedCols or usedRows
    // afterwards does not alter what an object already handed out answers.
    return node(x, object, [object, count](const QString& m, const automation::Args& a) {
        if (m != "Count")
            unknown(object, m);
        expectArgs(object, m, a, {});
        return AutomationValue(count);
    });
}

// Takes row before column, both counted from 1, matching the keys of values and failingCell. The
// office's cells use the opposite order and count from 0: the second cell of the first row is (1,
// 2) here and (1, 0) there.
AutomationObjectPtr excelCell(ExcelDouble& x, int row, int col) {
    return node(x, QStringLiteral("Cell"),
                [&x, row, col](const QString& m, const automation::Args& a) {
                    expectArgs(QStringLiteral("Cell"), m, a, {});
                    if (m == "Value") {
                        // Only reading the value fails for this cell; its width and font still
                        // answer. The pair is compared with an optional, which never equals a pair
                        // while it is unset.
                        if (x.failingCell == std::make_pair(row, col))
                            throw PlatformError(
                                QStringLiteral("Could not convert variant of type (Error)"));
                        auto it = x.values.find({row, col});
                        // A cell without an entry answers a default-constructed value, so a test
                        // lists only the cells that matter to it.
                        return it == x.values.end() ? AutomationValue() : it->second;
                    }
                    if (m == "width") {
                        // EXPECT_EQ does not end the call, so asking for another row fails the
                        // test but still gets the column's width. Column 3 with no entry in widths
                        // answers defaultWidth, 48 unless the test changes it.
                        EXPECT_EQ(row, 1) << "widths are taken from row 1";
                        auto it = x.widths.find(col);
                        return AutomationValue(it == x.widths.end() ? x.defaultWidth : it->second);
                    }
                    if (m == "font") {
                        EXPECT_EQ(row, 1) << "the font size is taken from row 1";
                        // The font is an object of its own, so reading one size makes two log
                        // entries, "Cell.font" and "Font.size", and adds a node that must be
                        // released too.
                        return AutomationValue(
                            node(x, QStringLiteral("Font"),
                                 [&x, col](const QString& fm, const automation::Args& fa) {
                                     if (fm != "size")
                                         unknown(QStringLiteral("Font"), fm);
                                     expectArgs(QStringLiteral("Font"), fm, fa, {});
                                     auto it = x.fontSizes.find(col);
                                     return AutomationValue(
                                         it == x.fontSizes.end() ? x.defaultFontSize : it->second);
                                 }));
                    }
                    unknown(QStringLiteral("Cell"), m);
                });
}

// Reaching a count takes three calls, logged as "ActiveSheet.UsedRange", "UsedRange.Columns" and
// "Columns.Count". Each step creates a new node, even when the same member was read before, so a
// reference kept too long at any step shows in liveObjects.
AutomationObjectPtr excelSheet(ExcelDouble& x) {
    return node(
        x, QStringLiteral("ActiveSheet"), [&x](const QString& m, const automation::Args& a) {
            if (m == "UsedRange") {
                expectArgs(QStringLiteral("ActiveSheet"), m, a, {});
                return AutomationValue(node(x, QStringLiteral("UsedRange"),
                                            [&x](const QString& um, const automation::Args& ua) {
                                                expectArgs(QStringLiteral("UsedRange"), um, ua, {});
                                                if (um == "Columns")
                                                    return AutomationValue(excelCount(
                                                        x, QStringLiteral("Columns"), x.usedCols));
                                                if (um == "Rows")
                                                    return AutomationValue(excelCount(
                                                        x, QStringLiteral("Rows"), x.usedRows));
                                                unknown(QStringLiteral("UsedRange"), um);
                                            }));
            }
            if (m == "Cells") {
                expectArgs(QStringLiteral("ActiveSheet"), m, a, {Kind::Int, Kind::Int});
                return AutomationValue(excelCell(x, a[0].integer(), a[1].integer()));
            }
            unknown(QStringLiteral("ActiveSheet"), m);
        });
}

AutomationObjectPtr excelApplication(ExcelDouble& x) {
    // Makes a new Workbooks node each time the property is read. That works because the opened
    // file is kept in the double, not in the node: Open can be called through one Workbooks object
    // and Close through another.
    auto books = [&x] {
        return node(x, QStringLiteral("Workbooks"),
                    [&x](const QString& m, const automation::Args& a) {
                        if (m == "Open") {
                            expectArgs(QStringLiteral("Workbooks"), m, a, {Kind::Text});
                            // Recording the path is what unlocks ActiveSheet further down. Close
                            // leaves it in place, so a test can still check it after the import
                            // has finished.
                            x.openedFile = a[0].text();
                            return AutomationValue();
                        }
                        if (m == "Close") {
                            expectArgs(QStringLiteral("Workbooks"), m, a, {});
                            return AutomationValue();
                        }
                        unknown(QStringLiteral("Workbooks"), m);
                    });
    };
    return node(
        x, QStringLiteral("Excel"),
        [&x, books](const QString& m, const automation::Args& a) {
            // Checked once for the whole application object, since none of its members takes
            // arguments.
            expectArgs(QStringLiteral("Excel"), m, a, {});
            if (m == "Workbooks")
                return AutomationValue(books());
            if (m == "ActiveSheet") {
                // Enforces the order of calls: Workbooks.Open must have stored a file name before
                // the sheet is asked for. Breaking it both fails the test and throws.
                if (x.openedFile.isEmpty()) {
                    ADD_FAILURE() << "the active sheet was asked for before a workbook was opened";
                    throw PlatformError(QStringLiteral("No workbook"));
                }
                return AutomationValue(excelSheet(x));
            }
            if (m == "quit")
                return AutomationValue();
            unknown(QStringLiteral("Excel"), m);
        },
        [&x](const QString& m, const AutomationValue& v) {
            // Visible is the one property that can be written, and only with a boolean. A value of
            // another kind is reported in the same way as an unknown name.
            if (m != "Visible" || v.kind() != Kind::Bool)
                unknown(QStringLiteral("Excel"), m);
            x.visible = v.boolean();
        });
}

// ---- the office suite -------------------------------------------------------------------

AutomationObjectPtr officeCell(OfficeDouble& o, int col, int row) {
    // The position is (column, row), the order getCellByPosition receives and the keys of shown
    // use. A cell without an entry answers an empty text, not an empty value as in the Excel
    // double, so the import always gets a text here.
    return node(
        o, QStringLiteral("Cell"), [&o, col, row](const QString& m, const automation::Args& a) {
            expectArgs(QStringLiteral("Cell"), m, a, {});
            if (m == "getstring") {
                if (o.failingCell == std::make_pair(col, row))
                    throw PlatformError(QStringLiteral("Binary URP bridge disposed during call"));
                auto it = o.shown.find({col, row});
                return AutomationValue(it == o.shown.end() ? QString() : it->second);
            }
            unknown(QStringLiteral("Cell"), m);
        });
}

// The sheet's columns, each with its width.
AutomationObjectPtr officeColumns(OfficeDouble& o) {
    // The index counts from 0 like the columns of shown. The column is captured by value in the
    // inner node, so several Column objects can be held at once and each keeps its own width.
    return node(o, QStringLiteral("Columns"), [&o](const QString& m, const automation::Args& a) {
        if (m != "getByIndex")
            unknown(QStringLiteral("Columns"), m);
        expectArgs(QStringLiteral("Columns"), m, a, {Kind::Int});
        const int col = a[0].integer();
        return AutomationValue(node(
            o, QStringLiteral("Column"), [&o, col](const QString& cm, const automation::Args& ca) {
                if (cm != "Width")
                    unknown(QStringLiteral("Column"), cm);
                expectArgs(QStringLiteral("Column"), cm, ca, {});
                auto it = o.widths.find(col);
                return AutomationValue(it == o.widths.end() ? o.defaultWidth : it->second);
            }));
    });
}

AutomationObjectPtr officeSheet(OfficeDouble& o) {
    // Shared by the cursors made from this one Sheet object, and held through a shared_ptr because
    // the closures are copied and outlive this function. Another Sheet object starts again with
    // false.
    auto expanded = std::make_shared<bool>(false);
    auto cursor = [&o, expanded] {
        return node(o, QStringLiteral("Cursor"),
                    [&o, expanded](const QString& m, const automation::Args& a) {
                        if (m == "gotoEndofUsedArea") {
                            expectArgs(QStringLiteral("Cursor"), m, a, {Kind::Bool});
                            // The failed expectation does not end the call, and the flag is set
                            // regardless, so a wrong argument is reported once and not a second
                            // time when the range is read.
                            EXPECT_TRUE(a[0].boolean())
                                << "the cursor's range must grow to the end";
                            *expanded = true;
                            return AutomationValue();
                        }
                        if (m == "RangeAddress") {
                            expectArgs(QStringLiteral("Cursor"), m, a, {});
                            EXPECT_TRUE(*expanded)
                                << "the range was read before the cursor was moved";
                            return AutomationValue(
                                node(o, QStringLiteral("RangeAddress"),
                                     [&o](const QString& rm, const automation::Args& ra) {
                                         expectArgs(QStringLiteral("RangeAddress"), rm, ra, {});
                                         // These are the indexes of the last column and row, not
                                         // counts as in Excel: an endCol of 0 stands for a used
                                         // area one column wide, which the Excel double gives as a
                                         // usedCols of 1.
                                         if (rm == "EndColumn")
                                             return AutomationValue(o.endCol);
                                         if (rm == "EndRow")
                                             return AutomationValue(o.endRow);
                                         unknown(QStringLiteral("RangeAddress"), rm);
                                     }));
                        }
                        unknown(QStringLiteral("Cursor"), m);
                    });
    };
    return node(o, QStringLiteral("Sheet"),
                [&o, cursor](const QString& m, const automation::Args& a) {
                    if (m == "createCursor") {
                        expectArgs(QStringLiteral("Sheet"), m, a, {});
                        return AutomationValue(cursor());
                    }
                    if (m == "getCellByPosition") {
                        expectArgs(QStringLiteral("Sheet"), m, a, {Kind::Int, Kind::Int});
                        return AutomationValue(officeCell(o, a[0].integer(), a[1].integer()));
                    }
                    if (m == "getColumns") {
                        expectArgs(QStringLiteral("Sheet"), m, a, {});
                        return AutomationValue(officeColumns(o));
                    }
                    unknown(QStringLiteral("Sheet"), m);
                });
}

// A load's option that keeps the workbook's macros and links from running, as the
// office reads it: a whole number. Whether `option` was one.
bool takeSafetyOption(OfficeDouble& o, const PropertyValueNode& option) {
    if (option.name != "MacroExecutionMode" && option.name != "UpdateDocMode")
        return false;
    // A value of the wrong kind fails the test and is kept as -1. It still counts as taken, so the
    // caller does not also report the option as unknown. An option that was not passed leaves no
    // key in loadModes, which tells it apart from one passed as 0.
    EXPECT_EQ(option.value.kind(), Kind::Int) << option.name.toStdString();
    o.loadModes[option.name] = option.value.kind() == Kind::Int ? option.value.integer() : -1;
    return true;
}

// Serves both ways of loading: the desktop returns it as an already loaded document, while the
// service manager hands it out as a spreadsheet model that the import must then fill through load.
AutomationObjectPtr officeDocument(OfficeDouble& o) {
    return node(o, QStringLiteral("Document"), [&o](const QString& m, const automation::Args& a) {
        if (m == "getSheets") {
            expectArgs(QStringLiteral("Document"), m, a, {});
            return AutomationValue(node(
                o, QStringLiteral("Sheets"), [&o](const QString& sm, const automation::Args& sa) {
                    if (sm != "getByIndex")
                        unknown(QStringLiteral("Sheets"), sm);
                    expectArgs(QStringLiteral("Sheets"), sm, sa, {Kind::Int});
                    // Another index fails the test but is still answered with the same sheet, as
                    // the double holds only one.
                    EXPECT_EQ(sa[0].integer(), 0) << "the first sheet";
                    return AutomationValue(officeSheet(o));
                }));
        }
        if (m == "storeToURL") {
            expectArgs(QStringLiteral("Document"), m, a, {Kind::Text, Kind::Array});
            QStringList options;
            for (const AutomationValue& option : a[1].array()) {
                // The kind is tested before object() is asked for. The cast succeeds only for
                // structs made by Bridge_GetStruct; the named values that type detection answers
                // are plain nodes and would be refused here.
                auto* p = option.kind() == Kind::Object
                              ? dynamic_cast<PropertyValueNode*>(option.object().get())
                              : nullptr;
                if (!p || p->value.kind() != Kind::Text) {
                    ADD_FAILURE() << "storeToURL's options must be named texts";
                    throw PlatformError(QStringLiteral("Wrong arguments"));
                }
                options << p->name + '=' + p->value.text();
            }
            // Comes after the options were checked, so malformed options fail the test even for an
            // office that refuses to write. It comes before the URL is recorded, so storedUrl
            // stays unchanged after a refusal. The refusal is only thrown, leaving the import to
            // copy cell by cell.
            if (!o.writesSheetText)
                throw PlatformError(QStringLiteral("General Error. General input/output error."));
            o.storedUrl = a[0].text();
            // Each option becomes "name=value" in the order given: a FilterName of X followed by
            // FilterOptions of Y is stored as "FilterName=X|FilterOptions=Y".
            o.storedOptions = options.join('|');
            // The wait comes before the file is opened, so during writeMs this call has not yet
            // created or emptied it. The file is closed when it goes out of scope, so the text is
            // complete once the call returns.
            std::this_thread::sleep_for(std::chrono::milliseconds(o.writeMs));
            QFile file(QUrl(o.storedUrl).toLocalFile());
            if (!file.open(QIODevice::WriteOnly))
                throw PlatformError(QStringLiteral("General Error. General input/output error."));
            file.write(o.sheetText ? *o.sheetText : o.sheetAsText());
            return AutomationValue();
        }
        if (m == "load") {
            expectArgs(QStringLiteral("Document"), m, a, {Kind::Array});
            for (const AutomationValue& option : a[0].array()) {
                auto* p = option.kind() == Kind::Object
                              ? dynamic_cast<PropertyValueNode*>(option.object().get())
                              : nullptr;
                if (!p) {
                    ADD_FAILURE() << "load's options must be property values";
                    throw PlatformError(QStringLiteral("Wrong arguments"));
                }
                // Name and kind must both match. A known name with a wrong kind, such as a
                // ReadOnly given as a number, falls through the chain to takeSafetyOption, which
                // declines it, and ends as an unknown option.
                if (p->name == "URL" && p->value.kind() == Kind::Text)
                    o.loadedUrl = p->value.text();
                else if (p->name == "FilterName" && p->value.kind() == Kind::Text)
                    o.loadedFilter = p->value.text();
                else if (p->name == "ReadOnly" && p->value.kind() == Kind::Bool)
                    o.loadedReadOnly = p->value.boolean();
                else if (!takeSafetyOption(o, *p))
                    unknown(QStringLiteral("load's options"), p->name);
            }
            EXPECT_FALSE(o.loadedUrl.isEmpty()) << "a model is loaded from a URL";
            EXPECT_FALSE(o.loadedFilter.isEmpty()) << "and with a filter";
            return AutomationValue();
        }
        if (m == "close") {
            expectArgs(QStringLiteral("Document"), m, a, {Kind::Bool});
            // Any argument other than true fails the test, yet the document is still marked
            // closed, so a later check of closed does not add a second failure.
            EXPECT_TRUE(a[0].boolean());
            o.closed = true;
            return AutomationValue();
        }
        unknown(QStringLiteral("Document"), m);
    });
}

AutomationObjectPtr officeDesktop(OfficeDouble& o) {
    return node(o, QStringLiteral("Desktop"), [&o](const QString& m, const automation::Args& a) {
        if (m != "LoadComponentFromURL")
            unknown(QStringLiteral("Desktop"), m);
        expectArgs(QStringLiteral("Desktop"), m, a,
                   {Kind::Text, Kind::Text, Kind::Int, Kind::Array});
        EXPECT_EQ(a[1].text(), "_blank");
        EXPECT_EQ(a[2].integer(), 0);
        // Starts as false so that leaving the option out fails the test just as passing false
        // does.
        bool hidden = false;
        for (const AutomationValue& option : a[3].array()) {
            auto* p = option.kind() == Kind::Object
                          ? dynamic_cast<PropertyValueNode*>(option.object().get())
                          : nullptr;
            if (!p) {
                ADD_FAILURE() << "the load's options must be property values";
                throw PlatformError(QStringLiteral("Wrong arguments"));
            }
            if (p->name == "Hidden" && p->value.kind() == Kind::Bool)
                hidden = p->value.boolean();
            else if (!takeSafetyOption(o, *p))
                unknown(QStringLiteral("LoadComponentFromURL's options"), p->name);
        }
        EXPECT_TRUE(hidden) << "the document must be loaded hidden";
        // Set only after all the options were accepted. loadedFilter is not touched on this route,
        // so a test can tell from it which way the workbook was loaded.
        o.loadedUrl = a[0].text();
        return AutomationValue(officeDocument(o));
    });
}

// A property value as the office answers it: its name and value read by name.
AutomationValue namedValue(OfficeDouble& o, const QString& name, const QString& value) {
    // Read-only counterpart of the struct from Bridge_GetStruct: name and value are captured
    // copies, and no setter is given, so writing to it is reported as unknown.
    return AutomationValue(AutomationObjectPtr(
        node(o, QStringLiteral("PropertyValue"),
             [name, value](const QString& m, const automation::Args& a) -> AutomationValue {
                 expectArgs(QStringLiteral("PropertyValue"), m, a, {});
                 if (m == "Name")
                     return name;
                 if (m == "Value")
                     return value;
                 unknown(QStringLiteral("PropertyValue"), m);
             })));
}

// The office's type detection: a workbook's type by its URL, and a type's properties.
AutomationObjectPtr officeTypeDetection(OfficeDouble& o) {
    return node(o, QStringLiteral("TypeDetection"),
                [&o](const QString& m, const automation::Args& a) {
                    expectArgs(QStringLiteral("TypeDetection"), m, a, {Kind::Text});
                    if (m == "queryTypeByURL")
                        return AutomationValue(o.detectedType);
                    if (m == "getByName") {
                        EXPECT_EQ(a[0].text(), o.detectedType);
                        // The filter is the last of three properties, so the import has to look it
                        // up by name and cannot take the first entry. Each entry is an object,
                        // counted and logged like the others.
                        return AutomationValue(AutomationValue::Array{
                            namedValue(o, QStringLiteral("Name"), a[0].text()),
                            namedValue(o, QStringLiteral("UIName"), QStringLiteral("Excel 97")),
                            namedValue(o, QStringLiteral("PreferredFilter"),
                                       QStringLiteral("MS Excel 97"))});
                    }
                    unknown(QStringLiteral("TypeDetection"), m);
                });
}

AutomationObjectPtr officeManager(OfficeDouble& o) {
    return node(o, QStringLiteral("ServiceManager"),
                [&o](const QString& m, const automation::Args& a) {
                    // Every member known here takes exactly one text, so a single check covers
                    // both.
                    expectArgs(QStringLiteral("ServiceManager"), m, a, {Kind::Text});
                    if (m == "CreateInstance") {
                        const QString service = a[0].text();
                        if (service == "com.sun.star.frame.Desktop")
                            return AutomationValue(officeDesktop(o));
                        if (service == "com.sun.star.document.TypeDetection" ||
                            service == "com.sun.star.sheet.SpreadsheetDocument") {
                            // Refuses both services together, since loading a model needs the type
                            // detection as well as the empty document. Only the exception is
                            // raised and the test is not failed: falling back to the desktop is
                            // expected behaviour.
                            if (!o.loadsModels)
                                throw PlatformError(
                                    QStringLiteral("component context fails to supply service"));
                            return AutomationValue(service.endsWith("TypeDetection")
                                                       ? officeTypeDetection(o)
                                                       : officeDocument(o));
                        }
                        unknown(QStringLiteral("ServiceManager"), m + ' ' + service);
                    }
                    if (m == "Bridge_GetStruct") {
                        EXPECT_EQ(a[0].text(), "com.sun.star.beans.PropertyValue");
                        // The setter has to exist before the node it writes to, so it captures a
                        // shared slot that is filled once the node is made. The slot holds a raw
                        // pointer on purpose: the node owns its setter, and a shared_ptr inside it
                        // would form a cycle that keeps the node alive and liveObjects above zero.
                        // The pointer stays valid because the setter runs only through its own
                        // node.
                        auto self = std::make_shared<PropertyValueNode*>(nullptr);
                        // The node type must be named, as it cannot be deduced from the arguments.
                        // The struct is write-only for the import: reading any member back through
                        // call is reported as unknown.
                        auto value = node<OfficeDouble, PropertyValueNode>(
                            o, QStringLiteral("PropertyValue"),
                            [](const QString& pm, const automation::Args&) -> AutomationValue {
                                unknown(QStringLiteral("PropertyValue"), pm);
                            },
                            [self](const QString& pm, const AutomationValue& v) {
                                if (pm == "Name" && v.kind() == Kind::Text)
                                    (*self)->name = v.text();
                                else if (pm == "Value")
                                    (*self)->value = v;
                                else
                                    unknown(QStringLiteral("PropertyValue"), pm);
                            });
                        *self = value.get();
                        return AutomationValue(AutomationObjectPtr(value));
                    }
                    unknown(QStringLiteral("ServiceManager"), m);
                });
}

} // namespace

bool ExcelDouble::called(const QString& call) const {
    // Matches the whole entry, object included: "Workbooks.Open" is found, "Open" alone is not.
    return std::find(log.begin(), log.end(), call) != log.end();
}

automation::Factory ExcelDouble::factory() {
    // Captures the double by address, so the double must stay in place for as long as the factory
    // can be called.
    return [this]() -> AutomationObjectPtr {
        // Counted before the scripted failure, so created is the number of attempts, including
        // those that failed.
        ++created;
        if (failCreate)
            std::rethrow_exception(
                scriptedFailure(noAnswer, QStringLiteral("Excel cannot be started")));
        return excelApplication(*this);
    };
}

bool OfficeDouble::called(const QString& call) const {
    return std::find(log.begin(), log.end(), call) != log.end();
}

QByteArray OfficeDouble::sheetAsText() const {
    // As the office writes it: from the first cell to the last cell that shows a text.
    int lastCol = -1;
    // Starting at -1 makes a sheet without any visible text skip the loops below and give an empty
    // result, not one blank line.
    int lastRow = -1;
    for (const auto& [at, text] : shown) {
        if (text.isEmpty())
            continue;
        // Both maxima are needed because the map is sorted by column first: its last entry has the
        // largest column but not always the largest row. The scripted endCol and endRow play no
        // part here.
        lastCol = std::max(lastCol, at.first);
        lastRow = std::max(lastRow, at.second);
    }
    QByteArray out;
    for (int r = 0; r <= lastRow; ++r) {
        for (int c = 0; c <= lastCol; ++c) {
            if (c > 0)
                out += '\t';
            // A cell that is missing or empty writes nothing, not even quotes, but its tab stays,
            // so every row has the same number of columns. With a at (0, 0) and b"c at (2, 1), the
            // first row is "a" and two tabs, the second two tabs and "b""c". The copy is needed
            // because replace changes the string it is called on.
            auto it = shown.find({c, r});
            if (it != shown.end() && !it->second.isEmpty())
                out +=
                    '"' + QString(it->second).replace('"', QStringLiteral("\"\"")).toUtf8() + '"';
        }
        out += '\n';
    }
    return out;
}

automation::Factory OfficeDouble::factory() {
    return [this]() -> AutomationObjectPtr {
        ++created;
        if (failCreate)
            std::rethrow_exception(scriptedFailure(noAnswer, QStringLiteral("No office")));
        // Unlike Excel, the root object is the service manager, from which the import must create
        // the desktop or a model before it reaches a document.
        return officeManager(*this);
    };
}
