#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <wx/geometry.h>
#include <wx/panel.h>

#include "assembly/lap_chart.h"
#include "gui/chart_layout.h"

class ChartPainter;
struct ChartScene;
class LapCheckListCtrl;
class wxCheckBox;
class wxMouseEvent;
class wxPaintEvent;

// The add-laps dialog's chart view: the lap times of the loaded replay, one
// line and colour per driver, and for a race its positions and gaps lap by
// lap. The best lap of the session and each driver's best are marked in the
// colours of the lists; a point under the pointer names its lap in a tooltip,
// and a click on it ticks or unticks that lap's row in the list, whose ticks the
// chart shows. The list's driver filter hides series. Lap times are zoomed to
// the fastest 107 % unless "Zoom" is unticked; slower laps show at the edge.
// A driver's name as a line of the legend: as the lists show it, on one line
// (a line break shows as a blank).
wxString LegendName(const std::string& driverName);

class LapChartPanel : public wxPanel {
public:
    LapChartPanel(wxWindow* parent, LapCheckListCtrl* list);

    // The replay to chart (null: none). It must stay until it is replaced.
    void SetReplay(const cVCRfile* replay);
    // Whether the replay can give the chart (positions and gaps: races only).
    bool CanShow(ChartKind kind) const;
    void ShowKind(ChartKind kind);
    ChartKind Kind() const { return kind_; }
    // Shows only the series whose driver name holds `text`, capitals not
    // counting, as the list's filter does.
    void SetFilter(const wxString& text);
    void SetZoomed(bool zoomed);
    bool Zoomed() const;
    // Called after a click on a point ticked or unticked a row.
    void SetTicksChanged(std::function<void()> changed) { ticksChanged_ = std::move(changed); }

    // What is drawn, for tests and the benchmark: the chart shown (null: none),
    // the series the filter leaves, the window that draws, where a lap's point
    // is drawn (client coordinates of DrawingArea; false when it is not), and
    // the text of the point under the pointer.
    const LapChart* Chart() const;
    size_t ShownSeriesCount() const;
    wxWindow* DrawingArea() const { return canvas_; }
    bool PointPosition(const cLap* lap, wxPoint& at) const;
    const wxString& HoverText() const { return hoverText_; }

    // The driver brought to the front (the others dimmed), by a click on the
    // legend or from the list's selected row; null: none, all drawn alike.
    void PickDriver(const cParticipant* participant);
    const cParticipant* PickedDriver() const { return picked_; }
    // The series of the picked driver; -1 when none is picked or it is hidden.
    long PickedSeries() const;
    // Where the legend names a participant (client coordinates of
    // DrawingArea), as last drawn; false when it does not.
    bool LegendEntry(const cParticipant* participant, wxRect& at) const;
    // Where the axis labels and captions were last drawn (the value caption
    // standing on its end), none overlapping another.
    const std::vector<wxRect2DDouble>& LabelBoxes() const { return labels_; }

private:
    struct Hit {
        double x, y;
        size_t series, point;
    };
    bool SeriesShown(const ChartSeries& series) const;
    // A paint, step by step: the note where there is nothing to chart; where
    // everything goes; the grid with the axis labels and captions; the
    // series' lines and points; the ring round the point under the pointer;
    // the legend.
    void OnPaint(wxPaintEvent& event);
    void DrawNothingToChart(ChartPainter& painter) const;
    chart_layout::Layout LayOutChart(ChartPainter& painter, const LapChart& chart, const ChartAxis& values,
                                     const std::vector<size_t>& shown) const;
    void DrawGridAndLabels(ChartPainter& painter, const ChartScene& scene);
    // Draws `text` at `at` (turned `angle` radians) unless it would run into a label placed before.
    void PlaceLabel(ChartPainter& painter, chart_layout::LabelPlacer& placer, const wxString& text,
                    chart_layout::Point at, double angle = 0);
    void DrawSeries(ChartPainter& painter, const ChartScene& scene);
    void DrawPoint(ChartPainter& painter, const ChartScene& scene, const ChartPoint& point, wxPoint2DDouble at,
                   SeriesMarker marker, const wxColour& colour, bool ticked) const;
    void DrawHover(ChartPainter& painter, const ChartScene& scene) const;
    void DrawLegend(ChartPainter& painter, const ChartScene& scene);
    void OnMotion(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    // The drawn point nearest to `at` within reach; null when there is none.
    const Hit* HitAt(const wxPoint& at) const;
    // The shown list row of a lap; -1 when the list does not show it.
    long RowOf(const cLap* lap) const;

    LapCheckListCtrl* list_;
    wxWindow* canvas_;
    wxCheckBox* zoom_;
    const cVCRfile* replay_ = nullptr;
    ChartKind kind_ = ChartKind::LapTimes;
    mutable std::map<ChartKind, std::unique_ptr<LapChart>> charts_;  // built when first shown
    wxString filter_;
    std::function<void()> ticksChanged_;
    struct LegendHit {
        wxRect rect;
        const cParticipant* participant;
    };
    std::vector<Hit> hits_;  // as last drawn
    std::vector<LegendHit> legendHits_;  // as last drawn
    std::vector<wxRect2DDouble> labels_;  // the axis labels and captions, as last drawn
    const cParticipant* picked_ = nullptr;
    long hover_ = -1;  // index in hits_
    wxString hoverText_;
};
