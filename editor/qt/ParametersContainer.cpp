#include "editor/qt/ParametersContainer.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QVBoxLayout>

namespace ptx::editor {

namespace {
// The empty page's hidden tab: the bar marks no visible tab while it shows.
constexpr int kEmptyTab = int(kPanelTabs.size());
} // namespace

ParametersContainer::ParametersContainer(KnobSet& knobs, std::int32_t& stored, PanelServices services, QWidget* parent)
    : QWidget(parent),
      knobs_(knobs),
      services_(std::move(services)),
      model_(stored, {[this](std::int32_t page) { build(page); }, [this] {
                          if (resized)
                              resized();
                      }})
{
    setObjectName(QStringLiteral("Parameters"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QStringLiteral("ParameterTabs"));
    tabs_->setExpanding(false);
    tabs_->setDrawBase(true);
    tabs_->setFocusPolicy(Qt::TabFocus);
    QFont font = tabs_->font();
    font.setPixelSize(11);
    tabs_->setFont(font);
    for (const PanelTab& tab : kPanelTabs)
        tabs_->addTab(QString::fromUtf8(tab.name.data(), qsizetype(tab.name.size())));
    tabs_->addTab(QString());
    tabs_->setTabVisible(kEmptyTab, false);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("ParameterScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(false);
    // A click beside the panel leaves the keyboard where it was (the chart
    // view keeps it when the empty page shows).
    scroll_->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(tabs_, 0);
    layout->addWidget(scroll_, 1);
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        if (!marking_ && index >= 0 && index < kEmptyTab)
            model_.choose(index);
    });
}

void ParametersContainer::showStored() { model_.showStored(); }

bool ParametersContainer::chooseTab(int tab) { return model_.choose(tab); }

void ParametersContainer::build(std::int32_t page)
{
    const PanelTemplate* panel = findPanelTemplate(page);
    if (panel == nullptr)
        panel = findPanelTemplate(kEmptyPageId);
    // The old panel goes first: it holds no Knob values, so nothing is lost.
    // A field still being typed in is read before (its focus leaves it while
    // the panel is whole).
    if (panel_ != nullptr && panel_->isAncestorOf(QApplication::focusWidget()))
        panel_->setFocus(Qt::OtherFocusReason);
    delete scroll_->takeWidget();
    panel_ = new ParameterPanel(*panel, knobs_, services_);
    scroll_->setWidget(panel_);
    markTab();
}

void ParametersContainer::markTab()
{
    marking_ = true;
    const std::optional<int> tab = model_.currentTab();
    tabs_->setCurrentIndex(tab ? *tab : kEmptyTab);
    marking_ = false;
}

int ParametersContainer::neededHeight() const
{
    const int panelHeight = panel_ != nullptr ? panel_->height() : 0;
    const int scrollBar = panel_ != nullptr && panel_->width() > width() ? scroll_->horizontalScrollBar()->sizeHint().height() : 0;
    return tabs_->sizeHint().height() + panelHeight + scrollBar;
}

void ParametersContainer::knobChanged(int knob)
{
    if (panel_ != nullptr)
        panel_->knobChanged(knob);
}

void ParametersContainer::touchView(int lamp, int b, int c)
{
    if (panel_ != nullptr)
        panel_->touchView(lamp, b, c);
}

} // namespace ptx::editor
