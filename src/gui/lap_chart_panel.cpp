/*
 * Draws a replay's laps as a line chart on a canvas below a zoom check box; a click on a point
 * toggles that lap's tick in the list, and a click in the legend picks a driver. Charts are built
 * on first use and kept by kind until the replay changes. Each paint starts afresh: it measures
 * the texts, lays out the frame, draws grid, lines, hover ring and legend, and refills the hit
 * lists with where things went. The mouse handlers find their target in those lists, so they work
 * on the last paint, and they ask for a repaint instead of drawing.
 */
#include "gui/lap_chart_panel.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include <wx/checkbox.h>
#include <wx/dcbuffer.h>
#include <wx/graphics.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include "gui/chart_layout.h"
#include "gui/lap_list_ctrl.h"
#include "gui/wx_text.h"

namespace {

constexpr double kQuarterTurn = 1.5707963267948966;  // radians

// Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0xFF8000 gives 255, 128, 0.
// RgbOf is the inverse and drops any alpha.
wxColour Rgb(unsigned rgb) { return wxColour((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

unsigned RgbOf(const wxColour& colour) {
    return (unsigned(colour.Red()) << 16) | (unsigned(colour.Green()) << 8) | unsigned(colour.Blue());
}

// A colour between two others: `f` of the way from `a` to `b`.
wxColour Blend(const wxColour& a, const wxColour& b, double f) {
    return Rgb(chart_layout::Blend(RgbOf(a), RgbOf(b), f));
}

wxString FromUtf8(const std::string& text) { return wxString::FromUTF8(text); }

wxPenStyle PenStyleOf(SeriesDash dash) {
    switch (dash) {
        case SeriesDash::Dashed: return wxPENSTYLE_LONG_DASH;
        case SeriesDash::Dotted: return wxPENSTYLE_DOT;
        case SeriesDash::DashDot: return wxPENSTYLE_DOT_DASH;
        // Solid leaves the switch for the return below, which also serves a value without a case.
        case SeriesDash::Solid: break;
    }
    return wxPENSTYLE_SOLID;
}

// A series' marker of radius `r` around (x, y), filled with the brush set.
void DrawMarker(wxGraphicsContext& gc, SeriesMarker marker, double x, double y, double r) {
    wxGraphicsPath path = gc.CreatePath();
    switch (marker) {
        case SeriesMarker::Circle: path.AddCircle(x, y, r); break;
        // A side of 1.8 r covers 3.24 r², close to the circle's 3.14 r², so the two markers look
        // about equally heavy.
        case SeriesMarker::Square: path.AddRectangle(x - r * 0.9, y - r * 0.9, r * 1.8, r * 1.8); break;
        case SeriesMarker::Triangle:
            // y grows downwards on the canvas, so the smaller y puts the tip at the top.
            path.MoveToPoint(x, y - r * 1.2);
            path.AddLineToPoint(x + r * 1.1, y + r * 0.8);
            path.AddLineToPoint(x - r * 1.1, y + r * 0.8);
            path.CloseSubpath();
            break;
        case SeriesMarker::Diamond:
            path.MoveToPoint(x, y - r * 1.3);
            path.AddLineToPoint(x + r * 1.1, y);
            path.AddLineToPoint(x, y + r * 1.3);
            path.AddLineToPoint(x - r * 1.1, y);
            path.CloseSubpath();
            break;
    }
    gc.DrawPath(path);
}

}  // namespace

// LayOutChart measures this text and DrawLegend draws it; both have to go through here, or the
// legend columns would not fit the names.
wxString LegendName(const std::string& driverName) { return FromReplayText(chart_layout::OneLine(driverName)); }

// The list is only pointed to, and both the paint and the mouse handlers read it, so it must exist
// for as long as the panel can get events.
LapChartPanel::LapChartPanel(wxWindow* parent, LapCheckListCtrl* list) : wxPanel(parent, wxID_ANY), list_(list) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    zoom_ = new wxCheckBox(this, wxID_ANY, chart_layout::kZoom);
    zoom_->SetValue(true);
    // canvas_ is created further down; the handler reads it only when the box is clicked, by which
    // time it is set.
    zoom_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { canvas_->Refresh(); });
    sizer->Add(zoom_, wxSizerFlags().Border(wxLEFT | wxRIGHT | wxTOP, FromDIP(5)));
    // The whole layout depends on the canvas size, so a resize has to repaint everything and not
    // just the newly exposed strip.
    canvas_ = new wxWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS);
    // wxAutoBufferedPaintDC in OnPaint requires this style; it also stops the system from erasing
    // the background first, which would flicker.
    canvas_->SetBackgroundStyle(wxBG_STYLE_PAINT);
    canvas_->SetMinSize(FromDIP(wxSize(200, 150)));
    sizer->Add(canvas_, wxSizerFlags(1).Expand().Border(wxALL, FromDIP(2)));
    SetSizer(sizer);
    canvas_->Bind(wxEVT_PAINT, &LapChartPanel::OnPaint, this);
    canvas_->Bind(wxEVT_MOTION, &LapChartPanel::OnMotion, this);
    canvas_->Bind(wxEVT_LEFT_DOWN, &LapChartPanel::OnLeftDown, this);
#ifdef __WXMSW__
    // Windows sends a quick second click as a double-click only (GTK sends
    // the click as well): it counts as a click.
    canvas_->Bind(wxEVT_LEFT_DCLICK, &LapChartPanel::OnLeftDown, this);
#endif
    canvas_->Bind(wxEVT_LEAVE_WINDOW, &LapChartPanel::OnLeave, this);
}

// Everything derived from the old replay goes at once: the hits are indexes into its charts, and
// the picked driver and the legend entries point at its participants. Call this before the old
// replay is deleted or replaced, since Chart reads it through a bare pointer.
void LapChartPanel::SetReplay(const cVCRfile* replay) {
    replay_ = replay;
    charts_.clear();
    hits_.clear();
    legendHits_.clear();
    picked_ = nullptr;
    hover_ = -1;
    hoverText_.clear();
    canvas_->UnsetToolTip();
    if (!CanShow(kind_)) kind_ = ChartKind::LapTimes;
    canvas_->Refresh();
}

// Lap times can be shown for any replay with a header, the other kinds only for a race session. A
// null replay can show nothing, and Chart relies on this test before it dereferences the pointer.
bool LapChartPanel::CanShow(ChartKind kind) const {
    return replay_ && replay_->header && (kind == ChartKind::LapTimes || IsRaceSession(*replay_->header));
}

void LapChartPanel::ShowKind(ChartKind kind) {
    kind_ = CanShow(kind) ? kind : ChartKind::LapTimes;
    zoom_->Show(kind_ == ChartKind::LapTimes);
    // Hiding or showing the check box changes the space left for the canvas, and the sizer acts on
    // that only when laid out again.
    Layout();
    canvas_->Refresh();
}

void LapChartPanel::SetFilter(const wxString& text) {
    // Lowered once here; SeriesShown then lowers only the driver name, so the match ignores letter
    // case.
    filter_ = text.Lower();
    canvas_->Refresh();
}

void LapChartPanel::SetZoomed(bool zoomed) {
    zoom_->SetValue(zoomed);
    canvas_->Refresh();
}

bool LapChartPanel::Zoomed() const { return zoom_->GetValue(); }

// Gives the chart of the current kind, building it on first use, or nullptr when there is nothing
// to draw. The pointer belongs to charts_ and is valid until SetReplay clears that.
const LapChart* LapChartPanel::Chart() const {
    if (!CanShow(kind_)) return nullptr;
    std::unique_ptr<LapChart>& slot = charts_[kind_];
    if (!slot) {
        slot = std::make_unique<LapChart>();
        std::string refusal;
        // A failed build leaves an empty chart in the slot. That remembers the failure, so later
        // paints and mouse moves do not build it again.
        if (!BuildLapChart(*replay_, kind_, {}, *slot, refusal)) slot->series.clear();
    }
    return slot->series.empty() ? nullptr : slot.get();
}

bool LapChartPanel::SeriesShown(const ChartSeries& series) const {
    return filter_.empty() || FromReplayText(series.driverName).Lower().Contains(filter_);
}

size_t LapChartPanel::ShownSeriesCount() const {
    const LapChart* chart = Chart();
    if (!chart) return 0;
    return static_cast<size_t>(std::count_if(chart->series.begin(), chart->series.end(),
                                             [this](const ChartSeries& s) { return SeriesShown(s); }));
}

// Searches the rows anew on every call, so the answer follows the list as it is now. It is -1 when
// the list does not hold the lap, which callers take as "cannot be ticked".
long LapChartPanel::RowOf(const cLap* lap) const {
    const LapRowModel& rows = list_->Rows();
    for (size_t row = 0; row < rows.Count(); ++row)
        if (rows.Lap(row) == lap) return static_cast<long>(row);
    return -1;
}

// Answers from the last paint: false for a lap that was not drawn, for example because the filter
// hides its driver, and before the first paint.
bool LapChartPanel::PointPosition(const cLap* lap, wxPoint& at) const {
    const LapChart* chart = Chart();
    if (!chart) return false;
    for (const Hit& hit : hits_)
        if (chart->series[hit.series].points[hit.point].source == lap) {
            at = wxPoint(static_cast<int>(std::lround(hit.x)), static_cast<int>(std::lround(hit.y)));
            return true;
        }
    return false;
}

// Draws one paint of the canvas: shapes through a graphics context, texts
// through the DC once the context is done (GDI+ under Wine draws no text in
// the dialog's font at all), in the order they were given.
class ChartPainter {
public:
    ChartPainter(wxDC& dc, std::unique_ptr<wxGraphicsContext> gc, double scale, const wxColour& textColour)
        : dc_(dc), gc_(std::move(gc)), scale_(scale), textColour_(textColour) {}
    // The texts appear only when the painter is destroyed, so it has to go before the DC it refers
    // to. OnPaint ensures that by declaring the DC first.
    ~ChartPainter() {
        // Ending the context first completes its shapes, so that the texts land on top of them.
        gc_.reset();
        // Without this a text could fill its box with the background colour and wipe out the lines
        // beneath.
        dc_.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        for (const QueuedText& t : texts_) {
            dc_.SetTextForeground(t.colour);
            const wxPoint at(static_cast<int>(std::lround(t.x)), static_cast<int>(std::lround(t.y)));
            if (t.angle != 0)
                dc_.DrawRotatedText(t.text, at, t.angle);
            else
                dc_.DrawText(t.text, at);
        }
    }
    // A copy would draw the queued texts a second time from its own destructor.
    ChartPainter(const ChartPainter&) = delete;
    ChartPainter& operator=(const ChartPainter&) = delete;

    wxGraphicsContext& Gc() { return *gc_; }
    // A length in DIPs in pixels, fractions kept.
    double Dip(double v) const { return v * scale_; }
    // A pen `dips` wide.
    void SetPen(const wxColour& colour, double dips, wxPenStyle style = wxPENSTYLE_SOLID) {
        gc_->SetPen(gc_->CreatePen(wxGraphicsPenInfo(colour).Width(Dip(dips)).Style(style)));
    }
    // Measured with the DC because the DC also draws the texts; its font must be set before the
    // first call.
    void Extent(const wxString& s, double& w, double& h) const {
        const wxSize size = dc_.GetTextExtent(s);
        w = size.x;
        h = size.y;
    }
    void SetTextColour(const wxColour& colour) { textColour_ = colour; }
    // A text at (x, y), turned `angle` radians to the left.
    void Text(const wxString& s, double x, double y, double angle = 0) {
        // DrawRotatedText takes degrees: kQuarterTurn becomes 90. The colour is stored with each
        // text, so a later SetTextColour affects only the texts that follow.
        texts_.push_back({s, x, y, angle * 90 / kQuarterTurn, textColour_});
    }

private:
    struct QueuedText {
        wxString text;
        double x, y, angle;  // angle in degrees
        wxColour colour;
    };
    wxDC& dc_;
    std::unique_ptr<wxGraphicsContext> gc_;
    double scale_;
    wxColour textColour_;
    std::vector<QueuedText> texts_;
};

// The colours of the chart, from the desktop's.
struct ChartPalette {
    // Members are initialised in the order they are declared, so background and text must stay
    // ahead of the blends that read them.
    wxColour background = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    wxColour grid = Blend(background, text, chart_layout::kGridShade);
    wxColour frame = Blend(background, text, chart_layout::kFrameShade);
    wxColour dimmedText = Blend(text, background, chart_layout::kDimmedTextShade);
    wxColour sessionBest = LapListView::SessionBestColour();
    wxColour personalBest = LapListView::PersonalBestColour();
};

// What one paint draws: the chart with its value axis as shown (zoomed or
// not), the series the filter leaves, where everything goes, the colours and
// the driver picked (-1: none).
struct ChartScene {
    // The references are to locals of OnPaint and to its cached chart; a scene must not be kept
    // beyond that one paint.
    const LapChart& chart;
    const ChartAxis& values;
    const std::vector<size_t>& shown;
    const chart_layout::Layout& layout;
    const ChartPalette& palette;
    long picked;

    wxColour SeriesColour(size_t i) const {
        return Rgb(chart_layout::SeriesDrawColour(i, picked, RgbOf(palette.background)));
    }
    // The height comes from the axis in use, so the same point moves when the zoom changes while
    // its horizontal place stays.
    wxPoint2DDouble At(const ChartPoint& p) const {
        return {layout.frame.X(chart.laps, p.lap), layout.frame.Y(values, chart.valuesDown, p.value)};
    }
};

void LapChartPanel::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(canvas_);
    const ChartPalette palette;
    dc.SetBackground(wxBrush(palette.background));
    dc.Clear();
    // Cleared before any early return, so that after a paint without a chart a click cannot hit a
    // point or legend entry that is no longer on screen.
    hits_.clear();
    legendHits_.clear();

    const LapChart* chart = Chart();
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (!gc) return;
    dc.SetFont(GetFont());
    // Scaling 100 DIPs and dividing keeps the fraction: at 150 % the scale is 1.5 and a radius of
    // 2.5 DIPs becomes 3.75 pixels, where a whole-number conversion would round.
    ChartPainter painter(dc, std::move(gc), FromDIP(100) / 100.0, palette.text);
    if (!chart) {
        DrawNothingToChart(painter);
        return;
    }
    // The check box is hidden for the other kinds but keeps its value, so the kind has to be
    // tested too.
    const bool zoomed = chart->kind == ChartKind::LapTimes && zoom_->GetValue();
    const ChartAxis& values = zoomed ? chart->band : chart->values;
    // Holds indexes into the chart's series. Colour, dash and marker are chosen by that index, so
    // a driver keeps the same look whatever the filter hides.
    std::vector<size_t> shown;
    for (size_t i = 0; i < chart->series.size(); ++i)
        if (SeriesShown(chart->series[i])) shown.push_back(i);
    const chart_layout::Layout layout = LayOutChart(painter, *chart, values, shown);
    const ChartScene scene{*chart, values, shown, layout, palette, PickedSeries()};
    // The order matters: the grid lies under the lines, and the hover ring needs the hits that
    // DrawSeries has just collected.
    DrawGridAndLabels(painter, scene);
    DrawSeries(painter, scene);
    DrawHover(painter, scene);
    DrawLegend(painter, scene);
}

void LapChartPanel::DrawNothingToChart(ChartPainter& painter) const {
    const wxSize size = canvas_->GetClientSize();
    const wxString none = chart_layout::EmptyChartText(replay_ != nullptr);
    double w, h;
    painter.Extent(none, w, h);
    painter.Text(none, (size.x - w) / 2, (size.y - h) / 2);
}

chart_layout::Layout LapChartPanel::LayOutChart(ChartPainter& painter, const LapChart& chart, const ChartAxis& values,
                                                const std::vector<size_t>& shown) const {
    const wxSize size = canvas_->GetClientSize();
    chart_layout::Measures measures;
    measures.width = size.x;
    measures.height = size.y;
    measures.shown = shown.size();
    // Only the series shown are measured, so the widest name the filter leaves decides the width
    // given to the layout.
    for (size_t i : shown) {
        double w, h;
        painter.Extent(LegendName(chart.series[i].driverName), w, h);
        measures.nameWidth = std::max(measures.nameWidth, w);
        measures.lineHeight = std::max(measures.lineHeight, h);
    }
    // The tick texts depend on the axis in use, so zooming can change the label width and with it
    // the room for the chart.
    for (double t : values.ticks) {
        double w, h;
        painter.Extent(wxString::FromUTF8(ChartTickText(chart.kind, t, values.step)), w, h);
        measures.labelWidth = std::max(measures.labelWidth, w);
        measures.labelHeight = std::max(measures.labelHeight, h);
    }
    chart_layout::Spacing spacing;
    spacing.pad = FromDIP(8);
    spacing.swatch = FromDIP(14);
    spacing.rowGap = FromDIP(2);
    spacing.tickGap = FromDIP(3);
    spacing.captionGap = FromDIP(4);
    spacing.captionInset = FromDIP(2);
    return chart_layout::LayOut(measures, spacing);
}

// Draws the text only if the placer accepts its box, and records the boxes drawn in labels_. A
// non-zero angle tells LabelBox that the text is turned, since its width then runs vertically.
void LapChartPanel::PlaceLabel(ChartPainter& painter, chart_layout::LabelPlacer& placer, const wxString& text,
                               chart_layout::Point at, double angle) {
    double w, h;
    painter.Extent(text, w, h);
    const chart_layout::TextBox box = chart_layout::LabelBox(at.x, at.y, w, h, angle != 0);
    if (!placer.Place(box)) return;
    labels_.emplace_back(box.x, box.y, box.width, box.height);
    painter.Text(text, at.x, at.y, angle);
}

void LapChartPanel::DrawGridAndLabels(ChartPainter& painter, const ChartScene& scene) {
    // Where the chart is small (a short window, a large font) a label that
    // would run into the one before is left out; the grid line stays.
    const LapChart& chart = scene.chart;
    const ChartFrame& frame = scene.layout.frame;
    const double right = scene.layout.Right(), bottom = scene.layout.Bottom();
    wxGraphicsContext& gc = painter.Gc();
    painter.SetPen(scene.palette.grid, 1);
    // One placer serves all labels of the paint, so the calling order is the order of precedence:
    // lap numbers, then values, then the two captions, which give way to what is already there.
    chart_layout::LabelPlacer placer;
    labels_.clear();
    for (double t : chart.laps.ticks) {
        const double x = frame.X(chart.laps, t);
        gc.StrokeLine(x, frame.top, x, bottom);
        const wxString text = FromUtf8(chart_layout::LapTickText(t));
        double w, h;
        painter.Extent(text, w, h);
        PlaceLabel(painter, placer, text, scene.layout.LapLabel(x, w));
    }
    for (double t : scene.values.ticks) {
        const double y = frame.Y(scene.values, chart.valuesDown, t);
        gc.StrokeLine(frame.left, y, right, y);
        const wxString text = wxString::FromUTF8(ChartTickText(chart.kind, t, scene.values.step));
        double w, h;
        painter.Extent(text, w, h);
        PlaceLabel(painter, placer, text, scene.layout.ValueLabel(y, w, h));
    }
    // The frame follows the grid lines so that it covers their ends.
    painter.SetPen(scene.palette.frame, 1);
    gc.SetBrush(*wxTRANSPARENT_BRUSH);
    gc.DrawRectangle(frame.left, frame.top, frame.width, frame.height);
    double w, h;
    painter.Extent(chart_layout::kLapCaption, w, h);
    PlaceLabel(painter, placer, chart_layout::kLapCaption, scene.layout.LapCaption(w));
    // The caption along the value axis, where the axis is long enough for it.
    const wxString caption = ChartValueCaption(chart.kind);
    painter.Extent(caption, w, h);
    if (scene.layout.ValueCaptionFits(w))
        PlaceLabel(painter, placer, caption, scene.layout.ValueCaption(w), kQuarterTurn);
}

void LapChartPanel::DrawSeries(ChartPainter& painter, const ChartScene& scene) {
    // The ticks of the list, to show on the points.
    std::unordered_set<const cLap*> ticked;
    // A set, because every point drawn below is looked up in it.
    for (const cLap* lap : list_->Rows().TickedLaps()) ticked.insert(lap);
    painter.Gc().SetAntialiasMode(wxANTIALIAS_DEFAULT);
    // The driver picked in the legend is drawn last, over the others, which
    // fade towards the background.
    for (size_t i : chart_layout::DrawOrder(scene.shown, scene.picked)) {
        const ChartSeries& s = scene.chart.series[i];
        const SeriesLook look = SeriesLookOf(i);
        const wxColour colour = scene.SeriesColour(i);
        // The list index is compared as a signed number because picked is -1 when no driver is
        // picked; no index equals that, so all lines get 1.5.
        painter.SetPen(colour, static_cast<long>(i) == scene.picked ? 2.5 : 1.5, PenStyleOf(look.dash));
        // Each run is joined by a line of its own, with a gap between runs. A run of one point has
        // nothing to join and shows only its marker below.
        for (const std::vector<size_t>& run : ChartRuns(s, scene.values)) {
            if (run.size() < 2) continue;
            std::vector<wxPoint2DDouble> line;
            line.reserve(run.size());
            for (size_t k : run) line.push_back(scene.At(s.points[k]));
            painter.Gc().StrokeLines(line.size(), line.data());
        }
        for (size_t k = 0; k < s.points.size(); ++k) {
            const wxPoint2DDouble at = scene.At(s.points[k]);
            // Recorded for every point, including those in no run, in the order drawn. The hit
            // keeps the indexes of series and point, which lead back to the lap through the chart.
            hits_.push_back({at.m_x, at.m_y, i, k});
            DrawPoint(painter, scene, s.points[k], at, look.marker, colour, ticked.count(s.points[k].source) > 0);
        }
    }
}

void LapChartPanel::DrawPoint(ChartPainter& painter, const ChartScene& scene, const ChartPoint& p, wxPoint2DDouble at,
                              SeriesMarker marker, const wxColour& colour, bool ticked) const {
    wxGraphicsContext& gc = painter.Gc();
    const double x = at.m_x, y = at.m_y, radius = painter.Dip(2.5);
    // Tested first, so a point above the band gets the hollow triangle even if it is also a best
    // lap or an outlier. The tip lies on the point and the body hangs below it, inside the frame.
    if (p.value > scene.values.max && !scene.chart.valuesDown) {
        // Beyond the zoomed band: a hollow triangle at the top edge.
        wxGraphicsPath path = gc.CreatePath();
        path.MoveToPoint(x, y);
        path.AddLineToPoint(x - radius * 1.6, y + radius * 2.8);
        path.AddLineToPoint(x + radius * 1.6, y + radius * 2.8);
        path.CloseSubpath();
        painter.SetPen(colour, 1.2);
        gc.SetBrush(*wxTRANSPARENT_BRUSH);
        gc.DrawPath(path);
    } else if (p.sessionBest || p.personalBest) {
        painter.SetPen(scene.palette.text, 1.2);
        // A lap that is both gets the session-best colour. The circle is 10 DIPs across, twice an
        // ordinary circle marker, and replaces the driver's own marker.
        gc.SetBrush(wxBrush(p.sessionBest ? scene.palette.sessionBest : scene.palette.personalBest));
        gc.DrawEllipse(x - radius * 2, y - radius * 2, radius * 4, radius * 4);
    } else {
        painter.SetPen(colour, 1.2);
        // An outlier is filled with the background colour, so it looks hollow yet still covers the
        // line running through it.
        gc.SetBrush(p.outlier ? wxBrush(scene.palette.background) : wxBrush(colour));
        DrawMarker(gc, marker, x, y, radius);
    }
    if (ticked) {
        painter.SetPen(scene.palette.text, 1.5);
        gc.SetBrush(*wxTRANSPARENT_BRUSH);
        // 2.5 times 2.8 gives 7 DIPs from centre to side, enough to enclose the best-lap circle
        // with its radius of 5.
        const double r = radius * 2.8;
        gc.DrawRectangle(x - r, y - r, 2 * r, 2 * r);
    }
}

void LapChartPanel::DrawHover(ChartPainter& painter, const ChartScene& scene) const {
    // hover_ was set against an earlier paint's hits, and a filter typed since may have left
    // fewer, so the index is checked against the present list.
    if (hover_ < 0 || static_cast<size_t>(hover_) >= hits_.size()) return;
    const Hit& h = hits_[static_cast<size_t>(hover_)];
    const double radius = painter.Dip(2.5);
    painter.SetPen(scene.palette.text, 2);
    painter.Gc().SetBrush(*wxTRANSPARENT_BRUSH);
    painter.Gc().DrawEllipse(h.x - radius * 3, h.y - radius * 3, radius * 6, radius * 6);
}

// Draws the first layout.listed drivers, then a line counting the rest, and records where each
// entry went for OnLeftDown and LegendEntry.
void LapChartPanel::DrawLegend(ChartPainter& painter, const ChartScene& scene) {
    // Each driver's line and marker; a click on one picks that driver.
    const chart_layout::Layout& layout = scene.layout;
    const double swatch = layout.spacing.swatch, pad = layout.spacing.pad, radius = painter.Dip(2.5);
    for (size_t n = 0; n < layout.listed; ++n) {
        const size_t i = scene.shown[n];
        const auto [x, y] = layout.LegendLine(n);
        const SeriesLook look = SeriesLookOf(i);
        const wxColour colour = scene.SeriesColour(i);
        // The line and marker are centred on the row, while the name starts at the row's top.
        const double mid = y + layout.rowHeight / 2;
        painter.SetPen(colour, 2, PenStyleOf(look.dash));
        painter.Gc().StrokeLine(x, mid, x + swatch, mid);
        painter.SetPen(colour, 1.2);
        painter.Gc().SetBrush(wxBrush(colour));
        DrawMarker(painter.Gc(), look.marker, x + swatch / 2, mid, radius);
        painter.SetTextColour(chart_layout::Dimmed(i, scene.picked) ? scene.palette.dimmedText : scene.palette.text);
        painter.Text(LegendName(scene.chart.series[i].driverName), x + swatch + pad / 2, y);
        // The clickable area is the whole cell of the column, name included, not just the line and
        // marker.
        legendHits_.push_back({wxRect(wxPoint(static_cast<int>(x), static_cast<int>(y)),
                                      wxSize(static_cast<int>(layout.columnWidth), static_cast<int>(layout.rowHeight))),
                               scene.chart.series[i].participant});
    }
    // The loop may have ended on a dimmed driver; the closing line must not take over that colour.
    painter.SetTextColour(scene.palette.text);
    // With 14 drivers shown and 10 listed, the line stands in place 10, right after the last
    // entry, and counts 4.
    if (layout.listed < scene.shown.size()) {
        const chart_layout::Point at = layout.LegendLine(layout.listed);
        painter.Text(FromUtf8(chart_layout::MoreDrivers(scene.shown.size() - layout.listed)), at.x, at.y);
    }
}

const LapChartPanel::Hit* LapChartPanel::HitAt(const wxPoint& at) const {
    const Hit* best = nullptr;
    double reach = FromDIP(7);
    // Distances are compared squared, which saves the root. At 100 % the reach starts at 49; a
    // point 3 across and 4 down gives 25, is accepted and lowers the reach to 25, so only a point
    // as near or nearer can replace it. On a tie the later one wins, which is the one drawn on
    // top.
    reach *= reach;
    for (const Hit& hit : hits_) {
        const double dx = hit.x - at.x, dy = hit.y - at.y;
        if (dx * dx + dy * dy <= reach) {
            reach = dx * dx + dy * dy;
            best = &hit;
        }
    }
    return best;
}

void LapChartPanel::OnMotion(wxMouseEvent& event) {
    const Hit* hit = HitAt(event.GetPosition());
    // The hit points into hits_, so the difference from its start is its index. The index is kept,
    // not the pointer, because each paint refills the list.
    const long index = hit ? static_cast<long>(hit - hits_.data()) : -1;
    // Moves that stay on the same point, or on none, end here without a repaint or a new tooltip.
    if (index == hover_) return;
    hover_ = index;
    const LapChart* chart = Chart();
    if (hit && chart) {
        const ChartSeries& s = chart->series[hit->series];
        const ChartPoint& p = s.points[hit->point];
        hoverText_ = FromReplayText(ChartPointText(*chart, s, p));
        // The hint depends on whether the list has the lap, since a click on a point without a row
        // does nothing.
        hoverText_ += FromUtf8(chart_layout::PointHint(RowOf(p.source) >= 0));
        canvas_->SetToolTip(hoverText_);
    } else {
        hoverText_.clear();
        canvas_->UnsetToolTip();
    }
    canvas_->Refresh();
}

void LapChartPanel::OnLeave(wxMouseEvent&) {
    if (hover_ < 0) return;
    hover_ = -1;
    hoverText_.clear();
    canvas_->Refresh();
}

// Finds the picked driver among the series shown. One hidden by the filter counts as not picked,
// so the others do not fade, but picked_ is kept and takes effect again once the filter lets the
// driver through.
long LapChartPanel::PickedSeries() const {
    const LapChart* chart = Chart();
    if (!chart || !picked_) return -1;
    for (size_t i = 0; i < chart->series.size(); ++i)
        if (chart->series[i].participant == picked_ && SeriesShown(chart->series[i])) return static_cast<long>(i);
    return -1;
}

void LapChartPanel::PickDriver(const cParticipant* participant) {
    picked_ = participant;
    canvas_->Refresh();
}

// Answers from the last paint; false for a driver hidden by the filter or beyond the entries the
// legend had room for.
bool LapChartPanel::LegendEntry(const cParticipant* participant, wxRect& at) const {
    for (const LegendHit& hit : legendHits_)
        if (hit.participant == participant) {
            at = hit.rect;
            return true;
        }
    return false;
}

void LapChartPanel::OnLeftDown(wxMouseEvent& event) {
    canvas_->SetFocus();
    // The legend is tested first and ends the click, so picking a driver never ticks a lap as
    // well.
    for (const LegendHit& entry : legendHits_)
        if (entry.rect.Contains(event.GetPosition())) {
            // A second click on the driver picked puts everyone back.
            PickDriver(entry.participant == picked_ ? nullptr : entry.participant);
            return;
        }
    const Hit* hit = HitAt(event.GetPosition());
    const LapChart* chart = Chart();
    if (!hit || !chart) return;
    const long row = RowOf(chart->series[hit->series].points[hit->point].source);
    if (row < 0) return;
    // The list keeps the tick; the chart has no copy. The repaint below reads it back through
    // TickedLaps to draw or drop the square round the point.
    list_->Check(row, !list_->IsChecked(row));
    // The callback is optional, and it runs after the list has changed, so it can read the new
    // ticks.
    if (ticksChanged_) ticksChanged_();
    canvas_->Refresh();
}
