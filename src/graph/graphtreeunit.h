#pragma once
// The graph information window: the running graph as a tree, one top-level node per filter with
// its class id, library, file and pins, each pin with its connection and media type. The first
// thing to open when a graph does not play as expected.
//
// GUI thread only.

#include "platform/graph/interfaces.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

// One line describing a media type: "Major Type: <name> - Sub Type: <name> Format: <details>".
// Names are the short names of the well-known types ("Video", "Audio", "YUY2", "MPEG2_VIDEO"...);
// a type without one shows as "UnKnown " and its GUID text. Details: "VideoInfo " or
// "VideoInfo2 " and "<compression> <width>X<height>, <bits> bits" for video headers,
// "WaveFormatEx: " and the wave format's fields for audio, else the format type's name.
QString MediaTypeDescription(const platform::graph::AM_MEDIA_TYPE& mediaType);

class TGraphTreeForm : public QDialog {
    Q_OBJECT

public:
    explicit TGraphTreeForm(QWidget* parent = nullptr);
    ~TGraphTreeForm() override;

    // Fills the tree from the graph's filters, in the graph's order (replacing what was there).
    void BuildTree(const std::shared_ptr<platform::graph::IGraphBuilder>& graph);

    // The filter a node stands for (top-level filter nodes only), or null.
    platform::graph::FilterPtr NodeFilter(const QTreeWidgetItem* item) const;

    // Popup menu actions: "Copy" puts the selected node's text on the clipboard, "Expand" expands
    // the whole tree, "Filter Properties" opens the property pages of the selected filter node's
    // filter (nothing on other nodes).
    void CopySelected();
    void ExpandAll();
    void ShowSelectedFilterProperties();

    QTreeWidget* GraphTree = nullptr; // read-only, fills the window
    QMenu* PopupMenu = nullptr;
    QAction* CopyItem = nullptr;
    QAction* ExpandItem = nullptr;
    QAction* PropertiesItem = nullptr;

private:
    void AddFilterNode(const platform::graph::FilterPtr& filter);
    void AddPinNode(QTreeWidgetItem* parent, const platform::graph::PinPtr& pin);

    QList<platform::graph::FilterPtr> filters_; // node data: index into this list + 1
};

// The open graph information window, or null.
extern TGraphTreeForm* GraphTreeForm;

// Opens the property pages of a filter, owned by the main window. The filter registration unit
// installs it; until then "Filter Properties" does nothing.
extern std::function<void(const platform::graph::FilterPtr&)> GraphTreeFilterProperties;

// Builds the window for the graph (the current graph when none is given) and shows it modally,
// captioned message 235 ("Graph Information"). Returns when it is closed (Escape closes it); the
// window is then released and GraphTreeForm cleared.
void ShowFilterGraphTree(const std::shared_ptr<platform::graph::IGraphBuilder>& graph = nullptr);
