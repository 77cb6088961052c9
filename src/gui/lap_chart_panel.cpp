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

wxColour Rgb(unsigned rgb) { return wxColour((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

unsigned RgbOf(const wxColour& colour) {
    return (unsigned(colour.Red()) << 16) | (unsigned(colour.Green()) << 8) | unsigned(colour.Blue());
}

// A colour between two others: `f` of the way from `a` to `b`.
wxColour Blend(const wxColour& a, const wxColour& b, double f) { return Rgb(chart_layout::Blend(RgbOf(a), RgbOf(b), f)); }

wxString FromUtf8(const std::string& text) { return wxString::FromUTF8(text); }

wxPenStyle PenStyleOf(SeriesDash dash) {
    switch (dash) {
        case SeriesDash::Dashed: return wxPENSTYLE_LONG_DASH;
        case SeriesDash::Dotted: return wxPENSTYLE_DOT;
        case SeriesDash::DashDot: return wxPENSTYLE_DOT_DASH;
        case SeriesDash::Solid: break;
    }
    return wxPENSTYLE_SOLID;
}

// A series' marker of radius `r` around (x, y), filled with the brush set.
void DrawMarker(wxGraphicsContext& gc, SeriesMarker marker, double x, double y, double r) {
    wxGraphicsPath path = gc.CreatePath();
    switch (marker) {
        case SeriesMarker::Circle: path.AddCircle(x, y, r); break;
        case SeriesMarker::Square: path.AddRectangle(x - r * 0.9, y - r * 0.9, r * 1.8, r * 1.8); break;
        case SeriesMarker::Triangle:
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

wxString LegendName(const std::string& driverName) { return FromReplayText(chart_layout::OneLine(driverName)); }

LapChartPanel::LapChartPanel(wxWindow* parent, LapCheckListCtrl* list) : wxPanel(parent, wxID_ANY), list_(list) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    zoom_ = new wxCheckBox(this, wxID_ANY, chart_layout::kZoom);
    zoom_->SetValue(true);
    zoom_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { canvas_->Refresh(); });
    sizer->Add(zoom_, wxSizerFlags().Border(wxLEFT | wxRIGHT | wxTOP, FromDIP(5)));
    canvas_ = new wxWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS);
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

bool LapChartPanel::CanShow(ChartKind kind) const {
    return replay_ && replay_->header && (kind == ChartKind::LapTimes || IsRaceSession(*replay_->header));
}

void LapChartPanel::ShowKind(ChartKind kind) {
    kind_ = CanShow(kind) ? kind : ChartKind::LapTimes;
    zoom_->Show(kind_ == ChartKind::LapTimes);
    Layout();
    canvas_->Refresh();
}

void LapChartPanel::SetFilter(const wxString& text) {
    filter_ = text.Lower();
    canvas_->Refresh();
}

void LapChartPanel::SetZoomed(bool zoomed) {
    zoom_->SetValue(zoomed);
    canvas_->Refresh();
}

bool LapChartPanel::Zoomed() const { return zoom_->GetValue(); }

const LapChart* LapChartPanel::Chart() const {
    if (!CanShow(kind_)) return nullptr;
    std::unique_ptr<LapChart>& slot = charts_[kind_];
    if (!slot) {
        slot = std::make_unique<LapChart>();
        std::string refusal;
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

long LapChartPanel::RowOf(const cLap* lap) const {
    const LapRowModel& rows = list_->Rows();
    for (size_t row = 0; row < rows.Count(); ++row)
        if (rows.Lap(row) == lap) return static_cast<long>(row);
    return -1;
}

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

void LapChartPanel::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(canvas_);
    const wxColour background = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    const wxColour grid = Blend(background, text, chart_layout::kGridShade);
    const wxColour frameColour = Blend(background, text, chart_layout::kFrameShade);
    dc.SetBackground(wxBrush(background));
    dc.Clear();
    hits_.clear();
    legendHits_.clear();

    const wxSize size = canvas_->GetClientSize();
    const LapChart* chart = Chart();
    // Lengths in pixels for lengths in DIPs, fractions kept.
    const double scale = FromDIP(100) / 100.0;
    auto dip = [scale](double v) { return v * scale; };
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    if (!gc) return;
    const wxFont font = GetFont();
    // Texts are measured and drawn by the DC, after the graphics context is
    // done: GDI+ under Wine draws no text in the dialog's font at all.
    dc.SetFont(font);
    struct Text {
        wxString text;
        double x, y, angle;  // angle in degrees
        wxColour colour;
    };
    std::vector<Text> texts;
    wxColour textColour = text;
    auto extent = [&dc](const wxString& s, double* w, double* h) {
        const wxSize size = dc.GetTextExtent(s);
        *w = size.x;
        *h = size.y;
    };
    auto drawText = [&](const wxString& s, double x, double y, double angle = 0) {
        texts.push_back({s, x, y, angle * 90 / kQuarterTurn, textColour});
    };
    struct DrawTexts {
        std::unique_ptr<wxGraphicsContext>& gc;
        wxDC& dc;
        std::vector<Text>& texts;
        ~DrawTexts() {
            gc.reset();
            dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
            for (const Text& t : texts) {
                dc.SetTextForeground(t.colour);
                if (t.angle != 0)
                    dc.DrawRotatedText(t.text, wxPoint(static_cast<int>(std::lround(t.x)), static_cast<int>(std::lround(t.y))), t.angle);
                else
                    dc.DrawText(t.text, wxPoint(static_cast<int>(std::lround(t.x)), static_cast<int>(std::lround(t.y))));
            }
        }
    } drawTextsAtTheEnd{gc, dc, texts};
    if (!chart) {
        const wxString none = chart_layout::EmptyChartText(replay_ != nullptr);
        double w, h;
        extent(none, &w, &h);
        drawText(none, (size.x - w) / 2, (size.y - h) / 2);
        return;
    }
    const bool zoomed = chart->kind == ChartKind::LapTimes && zoom_->GetValue();
    const ChartAxis& values = zoomed ? chart->band : chart->values;

    // Legend on the right, in as many columns as its names need.
    std::vector<size_t> shown;
    for (size_t i = 0; i < chart->series.size(); ++i)
        if (SeriesShown(chart->series[i])) shown.push_back(i);
    double nameWidth = 0, lineHeight = 0;
    for (size_t i : shown) {
        double w, h;
        extent(LegendName(chart->series[i].driverName), &w, &h);
        nameWidth = std::max(nameWidth, w);
        lineHeight = std::max(lineHeight, h);
    }
    double labelWidth = 0, labelHeight = 0;
    for (double t : values.ticks) {
        double w, h;
        extent(wxString::FromUTF8(ChartTickText(chart->kind, t, values.step)), &w, &h);
        labelWidth = std::max(labelWidth, w);
        labelHeight = std::max(labelHeight, h);
    }
    chart_layout::Spacing spacing;
    spacing.pad = FromDIP(8);
    spacing.swatch = FromDIP(14);
    spacing.rowGap = FromDIP(2);
    spacing.tickGap = FromDIP(3);
    spacing.captionGap = FromDIP(4);
    spacing.captionInset = FromDIP(2);
    chart_layout::Measures measures;
    measures.width = size.x;
    measures.height = size.y;
    measures.nameWidth = nameWidth;
    measures.lineHeight = lineHeight;
    measures.labelWidth = labelWidth;
    measures.labelHeight = labelHeight;
    measures.shown = shown.size();
    const chart_layout::Layout layout = chart_layout::LayOut(measures, spacing);
    const ChartFrame& frame = layout.frame;
    const double pad = spacing.pad, swatch = spacing.swatch;
    const size_t listed = layout.listed;
    const double right = layout.Right(), bottom = layout.Bottom();

    // Grid, frame and tick labels. Where the chart is small (a short window, a
    // large font) a label that would run into the one before is left out; the
    // grid line stays.
    gc->SetPen(gc->CreatePen(wxGraphicsPenInfo(grid).Width(dip(1))));
    chart_layout::LabelPlacer placer;
    auto label = [&](const wxString& text, chart_layout::Point at, double angle = 0) {
        double w, h;
        extent(text, &w, &h);
        const chart_layout::TextBox box = chart_layout::LabelBox(at.x, at.y, w, h, angle != 0);
        if (!placer.Place(box)) return;
        labels_.emplace_back(box.x, box.y, box.width, box.height);
        drawText(text, at.x, at.y, angle);
    };
    labels_.clear();
    for (double t : chart->laps.ticks) {
        const double x = frame.X(chart->laps, t);
        gc->StrokeLine(x, frame.top, x, bottom);
        const wxString text = FromUtf8(chart_layout::LapTickText(t));
        double w, h;
        extent(text, &w, &h);
        label(text, layout.LapLabel(x, w));
    }
    for (double t : values.ticks) {
        const double y = frame.Y(values, chart->valuesDown, t);
        gc->StrokeLine(frame.left, y, right, y);
        const wxString text = wxString::FromUTF8(ChartTickText(chart->kind, t, values.step));
        double w, h;
        extent(text, &w, &h);
        label(text, layout.ValueLabel(y, w, h));
    }
    gc->SetPen(gc->CreatePen(wxGraphicsPenInfo(frameColour).Width(dip(1))));
    gc->SetBrush(*wxTRANSPARENT_BRUSH);
    gc->DrawRectangle(frame.left, frame.top, frame.width, frame.height);
    {
        double w, h;
        extent(chart_layout::kLapCaption, &w, &h);
        label(chart_layout::kLapCaption, layout.LapCaption(w));
        // The caption along the value axis, where the axis is long enough for it.
        const wxString caption = ChartValueCaption(chart->kind);
        extent(caption, &w, &h);
        if (layout.ValueCaptionFits(w)) label(caption, layout.ValueCaption(w), kQuarterTurn);
    }

    // The ticks of the list, to show on the points.
    std::unordered_set<const cLap*> ticked;
    for (const cLap* lap : list_->Rows().TickedLaps()) ticked.insert(lap);

    const double radius = dip(2.5);
    const wxColour sessionBest = LapListView::SessionBestColour();
    const wxColour personalBest = LapListView::PersonalBestColour();
    gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
    // The driver picked in the legend is drawn last, over the others, which
    // fade towards the background.
    const long picked = PickedSeries();
    const std::vector<size_t> drawOrder = chart_layout::DrawOrder(shown, picked);
    auto seriesColour = [&](size_t i) { return Rgb(chart_layout::SeriesDrawColour(i, picked, RgbOf(background))); };
    for (size_t i : drawOrder) {
        const ChartSeries& s = chart->series[i];
        const SeriesLook look = SeriesLookOf(i);
        const wxColour colour = seriesColour(i);
        const double lineWidth = static_cast<long>(i) == picked ? dip(2.5) : dip(1.5);
        gc->SetPen(gc->CreatePen(wxGraphicsPenInfo(colour).Width(lineWidth).Style(PenStyleOf(look.dash))));
        for (const std::vector<size_t>& run : ChartRuns(s, values)) {
            if (run.size() < 2) continue;
            std::vector<wxPoint2DDouble> line;
            line.reserve(run.size());
            for (size_t k : run)
                line.emplace_back(frame.X(chart->laps, s.points[k].lap), frame.Y(values, chart->valuesDown, s.points[k].value));
            gc->StrokeLines(line.size(), line.data());
        }
        for (size_t k = 0; k < s.points.size(); ++k) {
            const ChartPoint& p = s.points[k];
            const double x = frame.X(chart->laps, p.lap), y = frame.Y(values, chart->valuesDown, p.value);
            hits_.push_back({x, y, i, k});
            if (p.value > values.max && !chart->valuesDown) {
                // Beyond the zoomed band: a hollow triangle at the top edge.
                wxGraphicsPath path = gc->CreatePath();
                path.MoveToPoint(x, y);
                path.AddLineToPoint(x - radius * 1.6, y + radius * 2.8);
                path.AddLineToPoint(x + radius * 1.6, y + radius * 2.8);
                path.CloseSubpath();
                gc->SetPen(gc->CreatePen(wxGraphicsPenInfo(colour).Width(dip(1.2))));
                gc->SetBrush(*wxTRANSPARENT_BRUSH);
                gc->DrawPath(path);
            } else if (p.sessionBest || p.personalBest) {
                gc->SetPen(gc->CreatePen(wxGraphicsPenInfo(text).Width(dip(1.2))));
                gc->SetBrush(wxBrush(p.sessionBest ? sessionBest : personalBest));
                gc->DrawEllipse(x - radius * 2, y - radius * 2, radius * 4, radius * 4);
            } else {
                gc->SetPen(gc->CreatePen(wxGraphicsPenInfo(colour).Width(dip(1.2))));
                gc->SetBrush(p.outlier ? wxBrush(background) : wxBrush(colour));
                DrawMarker(*gc, look.marker, x, y, radius);
            }
            if (ticked.count(p.source)) {
                gc->SetPen(gc->CreatePen(wxGraphicsPenInfo(text).Width(dip(1.5))));
                gc->SetBrush(*wxTRANSPARENT_BRUSH);
                const double r = radius * 2.8;
                gc->DrawRectangle(x - r, y - r, 2 * r, 2 * r);
            }
        }
    }
    if (hover_ >= 0 && static_cast<size_t>(hover_) < hits_.size()) {
        const Hit& h = hits_[static_cast<size_t>(hover_)];
        gc->SetPen(gc->CreatePen(wxGraphicsPenInfo(text).Width(dip(2))));
        gc->SetBrush(*wxTRANSPARENT_BRUSH);
        gc->DrawEllipse(h.x - radius * 3, h.y - radius * 3, radius * 6, radius * 6);
    }

    // Legend.
    // Legend: each driver's line and marker; a click on one picks that driver.
    const wxColour dimmedText = Blend(text, background, chart_layout::kDimmedTextShade);
    const double rowHeight = layout.rowHeight, columnWidth = layout.columnWidth;
    for (size_t n = 0; n < listed; ++n) {
        const size_t i = shown[n];
        const auto [x, y] = layout.LegendLine(n);
        const SeriesLook look = SeriesLookOf(i);
        const wxColour colour = seriesColour(i);
        const double mid = y + rowHeight / 2;
        gc->SetPen(gc->CreatePen(wxGraphicsPenInfo(colour).Width(dip(2)).Style(PenStyleOf(look.dash))));
        gc->StrokeLine(x, mid, x + swatch, mid);
        gc->SetPen(gc->CreatePen(wxGraphicsPenInfo(colour).Width(dip(1.2))));
        gc->SetBrush(wxBrush(colour));
        DrawMarker(*gc, look.marker, x + swatch / 2, mid, radius);
        textColour = chart_layout::Dimmed(i, picked) ? dimmedText : text;
        drawText(LegendName(chart->series[i].driverName), x + swatch + pad / 2, y);
        legendHits_.push_back({wxRect(wxPoint(static_cast<int>(x), static_cast<int>(y)),
                                      wxSize(static_cast<int>(columnWidth), static_cast<int>(rowHeight))),
                               chart->series[i].participant});
    }
    textColour = text;
    if (listed < shown.size()) {
        const chart_layout::Point at = layout.LegendLine(listed);
        drawText(FromUtf8(chart_layout::MoreDrivers(shown.size() - listed)), at.x, at.y);
    }
}

const LapChartPanel::Hit* LapChartPanel::HitAt(const wxPoint& at) const {
    const Hit* best = nullptr;
    double reach = FromDIP(7);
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
    const long index = hit ? static_cast<long>(hit - hits_.data()) : -1;
    if (index == hover_) return;
    hover_ = index;
    const LapChart* chart = Chart();
    if (hit && chart) {
        const ChartSeries& s = chart->series[hit->series];
        const ChartPoint& p = s.points[hit->point];
        hoverText_ = FromReplayText(ChartPointText(*chart, s, p));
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
    list_->Check(row, !list_->IsChecked(row));
    if (ticksChanged_) ticksChanged_();
    canvas_->Refresh();
}
