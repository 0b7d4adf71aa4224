/*
 * Draws one frame of a flapping dragon and separates its coloured pixels from the grey surround.
 * build_parts turns the beat phase into geometry and lists the parts from back to front, each with
 * a shape and a paint function. render_dragon walks that list once, drawing a colour picture, a
 * widened silhouette and the bare interior in step. The two masks then decide for each pixel
 * whether the colour is kept or a grey is written. The phase enters only through sines and cosines
 * of whole turns, so a cycle of frames closes without a jump.
 */
#include "dragon.h"

#include "asset_formats.h"
#include "cairo_util.h"
#include "colour.h"
#include "shapes.h"

#include <array>
#include <cmath>
#include <functional>

namespace {

constexpr double outline_width = 1.8; // dark rim outside the coloured body
constexpr double inner_line = 2.4; // ink between overlapping parts
constexpr double outline_grey = 40;
constexpr double eye_level = 0.25; // camera elevation, radians
constexpr Vec2 placement{2, 6}; // centres the drawing in the frame

using Shape = std::vector<Polyline>;

// The shape is used for the silhouette, the interior mask and the clip, so paint may cover the
// whole surface and still stay inside the part.
struct Part {
    Shape shape;
    std::function<void(cairo_t*)> paint; // called with the part's shape as the clip
};

// The polygons share one path. Under cairo's default winding rule overlapping polygons merge if
// they turn the same way; with opposite turns the overlap would become a hole.
void add_shape(cairo_t* cr, const Shape& shape)
{
    for (const Polyline& polygon : shape)
        add_polygon_ccw(cr, polygon);
}

// Needs at least one point. Colour and line cap come from the context's current state, and the
// stroke leaves the path empty.
void stroke_polyline(cairo_t* cr, const Polyline& line, double width)
{
    cairo_move_to(cr, line[0].x, line[0].y);
    for (std::size_t i = 1; i < line.size(); ++i)
        cairo_line_to(cr, line[i].x, line[i].y);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

// Painting fills the whole current clip, so the caller must have set one. Beyond the two end
// points the end colours simply continue, because cairo pads gradients by default.
void linear_fill(cairo_t* cr, Vec2 from, Vec2 to, Colour a, Colour b)
{
    Pattern gradient(cairo_pattern_create_linear(from.x, from.y, to.x, to.y));
    cairo_pattern_add_color_stop_rgb(gradient.get(), 0, a.r / 255, a.g / 255, a.b / 255);
    cairo_pattern_add_color_stop_rgb(gradient.get(), 1, b.r / 255, b.g / 255, b.b / 255);
    cairo_set_source(cr, gradient.get());
    cairo_paint(cr);
}

void set_colour(cairo_t* cr, Colour c, double alpha = 1) { set_rgb(cr, c.r, c.g, c.b, alpha); }

// The path is not part of cairo's saved state, so the ellipse survives the restore and is filled
// under the normal matrix. A current point left over from earlier would be joined to the arc by a
// line, so the path should be empty on entry.
void fill_ellipse(cairo_t* cr, Vec2 centre, double rx, double ry)
{
    cairo_save(cr);
    cairo_translate(cr, centre.x, centre.y);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    cairo_fill(cr);
}

const Colour ink{22, 40, 44};
const Colour scale_dark{30, 96, 98};
const Colour scale_mid{52, 146, 126};
const Colour scale_light{132, 208, 170};
const Colour belly{234, 206, 134};
const Colour belly_line{176, 132, 78};
const Colour gold{242, 188, 74};
const Colour horn{238, 224, 178};
const Colour membrane_inner{240, 160, 96};
const Colour membrane_outer{200, 90, 110};

// Wing flap angles (radians above horizontal) over the beat; the hand lags
// the arm, so the tip trails on each stroke like a real wing.
struct Beat {
    double arm;
    double hand;
    double fold;
    double bob;
};

// At phase 0 the arm stands at 0.2 + 0.95 = 1.15 radians and at phase 0.5 at -0.75. The bob is
// added to screen y, which grows downwards, so a positive value lowers the body.
Beat beat_at(double phase)
{
    double phi = 2 * M_PI * phase;
    const double middle = 0.2;
    const double swing = 0.95;
    Beat beat;
    beat.arm = middle + swing * std::cos(phi);
    beat.hand = middle + swing * 1.1 * std::cos(phi - 0.55);
    // The sine is positive from about phase 0.05 to 0.55, where max holds the fold at 0 and the
    // wing stays fully spread.
    beat.fold = std::max(0.0, -std::sin(phi - 0.3)); // partly folded on the way up
    beat.bob = 2.6 * std::cos(phi - 0.4); // the downstroke lifts the body
    return beat;
}

struct Point3 {
    double x, y, z; // x forward, y up, z towards the viewer for the near wing
};

Point3 operator+(Point3 a, Point3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3 scaled(Point3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }
Point3 blend3(Point3 a, Point3 b, double t) { return a + scaled(b + scaled(a, -1), t); }

// A point in the plane of a wing raised by `angle`: u along the body, s out along the span.
Point3 in_wing_plane(double u, double s, double angle) { return {u, s * std::sin(angle), s * std::cos(angle)}; }

struct Wing {
    Polyline membrane;
    Polyline arm;
    std::vector<Polyline> fingers;
    Vec2 wrist;
    std::vector<Vec2> tips;
    double light; // how squarely the wing faces us
};

// Builds the wing in its own units with the shoulder as origin and projects each point at the end.
// Everything up to the wrist turns by the arm angle, and the fingers turn by the hand angle from
// the wrist on, so the wing bends there. The membrane runs from the root along the leading edge to
// the first finger tip, from tip to tip, and back to the body behind the shoulder.
Wing make_wing(Vec2 shoulder, const Beat& beat, bool far_side, double size)
{
    // The camera looks down a little, so points nearer the viewer appear lower. With the near wing
    // level, a wrist 34 out has up = -34 * sin(0.25), about -8.4; on the far side z changes sign
    // and the same wrist rises by 8.4.
    auto project = [&](Point3 p) {
        double z = far_side ? -p.z : p.z;
        double up = p.y * std::cos(eye_level) - z * std::sin(eye_level);
        return Vec2{shoulder.x + p.x * size, shoulder.y - up * size};
    };
    const Point3 root{0, 0, 0};
    const Point3 elbow = in_wing_plane(-12, 16, beat.arm);
    const Point3 wrist = in_wing_plane(-4, 34, beat.arm);
    const Point3 tail_root{-34, 0, 0};
    // Fingers fan backwards from the wrist, the first one longest.
    const std::array<Vec2, 4> finger_tips{{{-20, 27}, {-36, 16}, {-44, 2}, {-40, -16}}};

    std::vector<Point3> tips;
    for (Vec2 tip : finger_tips) {
        // At full fold a finger is turned by 0.45 radians and shortened to 78 percent. This
        // happens within the wing plane, before the hand angle lifts the finger out of it.
        Vec2 folded = rotated(tip, 0.45 * beat.fold) * (1 - 0.22 * beat.fold);
        tips.push_back(wrist + in_wing_plane(folded.x, folded.y, beat.hand));
    }

    Wing wing;
    // Between the finger tips the membrane edge sags in towards the wrist.
    auto scallop = [&](Point3 a, Point3 b, double sag) {
        // The edge is a quadratic Bezier curve whose control point is the midpoint pulled towards
        // the wrist. Its middle moves half as far as the control point, so a sag of 0.28 draws it
        // in by 14 percent. Both end points are left out because the code around the calls adds
        // them itself.
        Point3 control = blend3(blend3(a, b, 0.5), wrist, sag);
        for (int i = 1; i < 8; ++i) {
            double t = i / 8.0;
            Point3 p = blend3(blend3(a, control, t), blend3(control, b, t), t);
            wing.membrane.push_back(project(p));
        }
    };
    wing.membrane.push_back(project(root));
    wing.membrane.push_back(project(in_wing_plane(3, 17, beat.arm)));
    wing.membrane.push_back(project(wrist));
    wing.membrane.push_back(project(tips[0]));
    for (std::size_t i = 1; i < tips.size(); ++i) {
        scallop(tips[i - 1], tips[i], 0.28);
        wing.membrane.push_back(project(tips[i]));
    }
    scallop(tips.back(), tail_root, 0.2);
    wing.membrane.push_back(project(tail_root));

    wing.arm = {project(root), project(elbow), project(wrist)};
    for (const Point3& tip : tips) {
        wing.fingers.push_back({project(wrist), project(tip)});
        wing.tips.push_back(project(tip));
    }
    wing.wrist = project(wrist);
    // This sine is the wing's foreshortening as the camera sees it: a near wing raised by exactly
    // eye_level is seen edge-on and gives 0. The near wing's light runs from 0.82 to 1.0 and the
    // far wing's from 0.62 to 0.77, so the far one stays darker at any angle.
    double facing = std::fabs(std::sin(beat.arm + (far_side ? eye_level : -eye_level)));
    wing.light = far_side ? 0.62 + 0.15 * facing : 0.82 + 0.18 * facing;
    return wing;
}

// The reach is the distance from the wrist at which the gradient arrives at its outer colour; the
// membrane beyond it keeps that colour.
void paint_wing(cairo_t* cr, const Wing& wing, double reach)
{
    Pattern gradient(cairo_pattern_create_radial(wing.wrist.x, wing.wrist.y, 2, wing.wrist.x, wing.wrist.y, reach));
    Colour inner = membrane_inner * float(wing.light);
    Colour outer = membrane_outer * float(wing.light);
    cairo_pattern_add_color_stop_rgb(gradient.get(), 0, inner.r / 255, inner.g / 255, inner.b / 255);
    cairo_pattern_add_color_stop_rgb(gradient.get(), 1, outer.r / 255, outer.g / 255, outer.b / 255);
    cairo_set_source(cr, gradient.get());
    cairo_paint(cr);
    // Alternate panels between the fingers a touch lighter, like stretched skin.
    for (std::size_t i = 0; i + 1 < wing.tips.size(); i += 2) {
        // With four tips, i takes the values 0 and 2, so the first and third panels are lightened
        // and the middle one is not.
        add_polygon(cr, {wing.wrist, wing.tips[i], wing.tips[i + 1]});
        set_rgb(cr, 255, 220, 170, 0.12);
        cairo_fill(cr);
    }

    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    Colour bone = scale_dark * float(wing.light);
    set_colour(cr, bone);
    for (const Polyline& finger : wing.fingers)
        stroke_polyline(cr, finger, 1.5);
    stroke_polyline(cr, wing.arm, 3.4);
    set_colour(cr, scale_light * float(wing.light), 0.7);
    stroke_polyline(cr, wing.arm, 1.2);
}

struct Spine {
    Polyline centre;
    std::vector<double> widths;
};

// The body is one tapering stroke from tail tip to the top of the neck.
Spine make_spine(const Beat& beat, double phase)
{
    struct Joint {
        double x, y, width;
    };
    std::array<Joint, 10> joints{{{15, 92, 2.5}, {24, 96, 4}, {34, 95, 6}, {46, 90, 9}, {58, 84, 17}, {70, 80, 22},
        {82, 76, 21}, {92, 69, 15}, {99, 60, 11.5}, {105, 52, 10.5}}};
    Polyline points;
    for (std::size_t i = 0; i < joints.size(); ++i) {
        // The tail sways behind the beat, more towards its tip.
        double toward_tip = std::max(0.0, (4.0 - double(i)) / 4.0);
        // Joint 0 swings by the full 3.2 units with a lag of 1.2 + 1.4 = 2.6 radians. Joint 2
        // swings by half that with a lag of 1.9, and from joint 4 onwards there is no sway.
        double sway = 3.2 * toward_tip * std::sin(2 * M_PI * phase - 1.2 - 1.4 * toward_tip);
        // The last three joints take back 35 percent of the bob. The head is anchored to the last
        // one, so it follows with only 65 percent.
        double neck = i >= 7 ? -0.35 * beat.bob : 0; // the head stays steadier than the body
        points.push_back({joints[i].x, joints[i].y + beat.bob + sway + neck});
    }
    Spine spine;
    constexpr int samples = 8;
    // The loop below makes 9 * 8 + 1 = 73 widths. They are used with the same index as the centre
    // points, so the curve has to be sampled at the same rate, with samples passed to both.
    spine.centre = smooth_curve(points, samples);
    for (std::size_t i = 0; i + 1 < joints.size(); ++i)
        for (int s = 0; s < samples; ++s)
            spine.widths.push_back(
                joints[i].width + (joints[i + 1].width - joints[i].width) * smoothstep(0, 1, float(s) / samples));
    spine.widths.push_back(joints.back().width);
    return spine;
}

// The tangent spans both neighbours. At either end the missing neighbour is replaced by the point
// itself, so the ends have a normal too; the spine needs at least two points.
Vec2 spine_normal(const Spine& spine, std::size_t i)
{
    const Polyline& c = spine.centre;
    Vec2 tangent = normalised(c[std::min(i + 1, c.size() - 1)] - c[i > 0 ? i - 1 : 0]);
    return perpendicular(tangent); // points to the belly side
}

// The limits from and to are fractions of the half width, positive towards the belly: at width 20,
// 0.25 and 1.2 lie 2.5 and 12 units from the centre line. One edge is followed forwards and the
// other backwards so that they form a single ring. The last index is included.
Polyline offset_band(const Spine& spine, double from, double to, std::size_t first, std::size_t last)
{
    Polyline outer;
    Polyline inner;
    for (std::size_t i = first; i <= last; ++i) {
        Vec2 n = spine_normal(spine, i);
        outer.push_back(spine.centre[i] + n * (from * spine.widths[i] * 0.5));
        inner.push_back(spine.centre[i] + n * (to * spine.widths[i] * 0.5));
    }
    outer.insert(outer.end(), inner.rbegin(), inner.rend());
    return outer;
}

void paint_body(cairo_t* cr, const Spine& spine)
{
    linear_fill(cr, {0, 62}, {0, 96}, scale_dark, scale_mid);
    std::size_t n = spine.centre.size();
    // Pale belly plates along the underside, from tail to throat.
    Polyline band = offset_band(spine, 0.25, 1.2, n / 5, n - 1);
    // The band reaches 1.2 half widths, beyond the body's edge, so the clip forms its lower border
    // and no strip of the back colour shows there.
    add_polygon(cr, band);
    set_colour(cr, belly);
    cairo_fill(cr);
    set_colour(cr, belly_line, 0.8);
    cairo_set_line_width(cr, 0.9);
    // With 73 points n / 5 is 14, so the plate lines sit at 17, 20 and so on up to 68. They are
    // collected in one path and stroked together after the loop.
    for (std::size_t i = n / 5 + 3; i < n - 2; i += 3) {
        Vec2 nrm = spine_normal(spine, i);
        Vec2 a = spine.centre[i] + nrm * (0.3 * spine.widths[i] * 0.5);
        Vec2 b = spine.centre[i] + nrm * (1.1 * spine.widths[i] * 0.5);
        cairo_move_to(cr, a.x, a.y);
        cairo_line_to(cr, b.x, b.y);
    }
    cairo_stroke(cr);
    // Light along the back.
    Polyline back;
    for (std::size_t i = n / 6; i < n - 2; ++i)
        back.push_back(spine.centre[i] - spine_normal(spine, i) * (0.55 * spine.widths[i] * 0.5));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    set_colour(cr, scale_light, 0.55);
    stroke_polyline(cr, back, 1.6);
}

// Little golden fins standing up along the back.
Shape make_dorsal_fins(const Spine& spine)
{
    Shape fins;
    std::size_t n = spine.centre.size();
    // The loop limit keeps i + 1 valid. The foot of each fin lies 1.5 units inside the back, where
    // the body, painted later, covers it. The tip stands above the tailward corner, so the fins
    // sweep backwards; at width 22 one is about 6.5 high.
    for (std::size_t i = n / 4; i + 4 < n; i += 6) {
        Vec2 up = spine_normal(spine, i) * -1.0;
        Vec2 along = normalised(spine.centre[i + 1] - spine.centre[i]);
        double half = spine.widths[i] * 0.5;
        double height = 2.5 + 0.18 * spine.widths[i];
        Vec2 base = spine.centre[i] + up * (half - 1.5);
        fins.push_back({base - along * 3.0, base + up * height - along * 3.0, base + along * 3.0});
    }
    return fins;
}

// Width changes evenly from start to end over the sampled points. The division needs a curve of at
// least two points.
Polyline limb_outline(const Polyline& points, double start, double end)
{
    Polyline centre = smooth_curve(points, 6);
    std::vector<double> widths;
    for (std::size_t i = 0; i < centre.size(); ++i)
        widths.push_back(start + (end - start) * double(i) / double(centre.size() - 1));
    return tapered_outline(centre, widths);
}

struct Head {
    Polyline outline;
    Shape horns;
    Vec2 eye;
    Vec2 nostril;
    Polyline mouth;
};

// Every feature is a fixed offset from the anchor, so the head moves as one rigid piece and never
// tilts with the neck.
Head make_head(Vec2 anchor)
{
    auto at = [&](double x, double y) { return anchor + Vec2{x, y}; };
    Head head;
    head.outline = smooth_closed_curve({at(-8, -2), at(-4, -8), at(4, -9), at(13, -6), at(20, -3), at(22, 1), at(13, 5),
                                           at(5, 7), at(-3, 6), at(-8, 4)},
        5);
    head.horns.push_back(limb_outline({at(-2, -6), at(-9, -12), at(-16, -15)}, 4.2, 1.2));
    head.horns.push_back(limb_outline({at(-5, -3), at(-12, -7), at(-19, -8)}, 3.4, 1.0));
    head.eye = at(5, -3);
    head.nostril = at(18.5, -2);
    head.mouth = {at(20, 2.5), at(15, 3.4), at(10, 3.0)};
    return head;
}

void paint_head(cairo_t* cr, const Head& head)
{
    linear_fill(cr, head.eye + Vec2{0, -7}, head.eye + Vec2{0, 9}, scale_mid, scale_light);
    set_colour(cr, belly, 0.9);
    cairo_new_path(cr);
    fill_ellipse(cr, {head.eye.x + 3, head.eye.y + 8}, 11, 3.2);
    // A soft blush on the cheek keeps the face friendly.
    set_rgb(cr, 236, 120, 110, 0.45);
    cairo_arc(cr, head.eye.x + 1, head.eye.y + 5, 2.4, 0, 2 * M_PI);
    cairo_fill(cr);

    // The eye is stacked from back to front: dark rim, gold iris, pupil and glint. Each smaller
    // shape covers part of the one before, so the order matters.
    set_colour(cr, ink);
    fill_ellipse(cr, {head.eye.x, head.eye.y}, 3.3, 2.6);
    set_colour(cr, gold);
    fill_ellipse(cr, {head.eye.x + 0.3, head.eye.y}, 2.4, 1.9);
    set_rgb(cr, 16, 22, 28);
    fill_ellipse(cr, {head.eye.x + 0.8, head.eye.y}, 0.9, 1.8);
    set_rgb(cr, 255, 252, 236);
    cairo_arc(cr, head.eye.x - 0.6, head.eye.y - 0.8, 0.7, 0, 2 * M_PI);
    cairo_fill(cr);

    set_colour(cr, ink);
    cairo_arc(cr, head.nostril.x, head.nostril.y, 0.8, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    set_colour(cr, ink, 0.85);
    stroke_polyline(cr, head.mouth, 0.9);
}

// The order of the list is the stacking order. The far wing lies behind everything and the near
// wing in front; the spade, the fins and the horns come before the shape that must hide their
// roots.
std::vector<Part> build_parts(double phase)
{
    Beat beat = beat_at(phase);
    Spine spine = make_spine(beat, phase);
    const Vec2 bob{0, beat.bob};
    Vec2 neck_top = spine.centre.back();
    Head head = make_head(neck_top + Vec2{3, -3});

    Wing far_wing = make_wing(Vec2{74, 67} + bob, beat, true, 1.05);
    Wing near_wing = make_wing(Vec2{78, 71} + bob, beat, false, 1.18);

    Vec2 tail_tip = spine.centre.front();
    // Points from the body out past the tail tip, so the spade turns with the sway. Measuring over
    // three samples evens out the direction.
    Vec2 tail_dir = normalised(spine.centre[0] - spine.centre[3]);
    Vec2 side = perpendicular(tail_dir);
    Polyline spade{tail_tip + tail_dir * 9.0, tail_tip + side * 4.5 + tail_dir * 1.0, tail_tip - tail_dir * 3.0,
        tail_tip - side * 4.5 + tail_dir * 1.0};

    Polyline hind_leg = limb_outline({Vec2{60, 86} + bob, Vec2{53, 96} + bob, Vec2{44, 101} + bob}, 10, 4);
    Polyline fore_leg = limb_outline({Vec2{82, 80} + bob, Vec2{87, 88} + bob, Vec2{93, 91} + bob}, 7, 3.5);
    Polyline spine_outline = tapered_outline(spine.centre, spine.widths);

    std::vector<Part> parts;
    // The paint functions run after this function has returned, so they capture wings, spine and
    // head by value; references would dangle.
    parts.push_back({{far_wing.membrane}, [far_wing](cairo_t* cr) { paint_wing(cr, far_wing, 62); }});
    parts.push_back({{spade}, [](cairo_t* cr) { linear_fill(cr, {0, 80}, {0, 100}, gold, Colour{214, 140, 60}); }});
    parts.push_back({make_dorsal_fins(spine), [](cairo_t* cr) {
                         set_colour(cr, gold);
                         cairo_paint(cr);
                     }});
    parts.push_back({{spine_outline}, [spine](cairo_t* cr) { paint_body(cr, spine); }});
    parts.push_back({{hind_leg}, [](cairo_t* cr) { linear_fill(cr, {0, 84}, {0, 102}, scale_mid, scale_light); }});
    parts.push_back({head.horns, [](cairo_t* cr) { linear_fill(cr, {0, 30}, {0, 50}, horn, Colour{206, 184, 128}); }});
    parts.push_back({{head.outline}, [head](cairo_t* cr) { paint_head(cr, head); }});
    parts.push_back({{fore_leg}, [](cairo_t* cr) { linear_fill(cr, {0, 78}, {0, 94}, scale_mid, scale_light); }});
    parts.push_back({{near_wing.membrane}, [near_wing](cairo_t* cr) { paint_wing(cr, near_wing, 72); }});
    return parts;
}

} // namespace

DragonFrame render_dragon(double phase, int width, int height)
{
    std::vector<Part> parts = build_parts(phase);

    Surface colour = make_surface(CAIRO_FORMAT_RGB24, width, height);
    Surface silhouette = make_surface(CAIRO_FORMAT_A8, width, height);
    Surface interior = make_surface(CAIRO_FORMAT_A8, width, height);
    {
        // The contexts are released at the end of this block, before the surfaces are read.
        Context cr = make_context(colour);
        // Pixels at the rim of the body are only partly covered, and this grey can show through
        // them. It is the same tone the outline has at full strength, so no foreign colour appears
        // there.
        set_rgb(cr.get(), outline_grey, outline_grey, outline_grey);
        cairo_paint(cr.get());
        Context sil = make_context(silhouette);
        Context in = make_context(interior);
        cairo_set_source_rgba(sil.get(), 0, 0, 0, 1);
        cairo_set_source_rgba(in.get(), 0, 0, 0, 1);
        cairo_set_line_join(sil.get(), CAIRO_LINE_JOIN_ROUND);
        // Half of a stroke lies inside the shape, so the width is doubled to widen the silhouette
        // by outline_width on each side.
        cairo_set_line_width(sil.get(), 2 * outline_width);
        for (cairo_t* c : {cr.get(), sil.get(), in.get()})
            cairo_translate(c, placement.x, placement.y);
        for (const Part& part : parts) {
            add_shape(sil.get(), part.shape);
            cairo_fill_preserve(sil.get());
            cairo_stroke(sil.get());
            add_shape(in.get(), part.shape);
            cairo_fill(in.get());

            // A clip can only be narrowed, so save and restore give each part a fresh one. The ink
            // is stroked before clipping: its outer half, 1.2 units, stays visible over the parts
            // already painted, while the part's own paint covers the inner half.
            cairo_save(cr.get());
            cairo_set_line_join(cr.get(), CAIRO_LINE_JOIN_ROUND);
            add_shape(cr.get(), part.shape);
            set_colour(cr.get(), ink);
            cairo_set_line_width(cr.get(), inner_line);
            cairo_stroke_preserve(cr.get());
            cairo_clip(cr.get());
            part.paint(cr.get());
            cairo_restore(cr.get());
        }
    }

    RgbImage painted = read_rgb(colour);
    Coverage outer = read_coverage(silhouette);
    Coverage inner = read_coverage(interior);
    DragonFrame frame{RgbImage(width, height), std::vector<std::uint8_t>(std::size_t(width) * height, 0)};
    const float ground = float(formats::sprite_ground);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::size_t i = std::size_t(y) * width + x;
            // The faintest coverage already counts as body. Such pixels keep their painted colour
            // and their flag stays 0.
            if (inner.at(x, y) > 0) {
                frame.pixels.at(x, y) = painted.at(x, y);
                continue;
            }
            // Outside the coloured body only greys are allowed: they darken
            // whatever the sprite is shown over instead of covering it.
            float v = ground - (ground - float(outline_grey)) * outer.at(x, y);
            // Full silhouette coverage gives outline_grey, no coverage gives the ground value, and
            // coverage of 0.5 lands halfway between.
            std::uint8_t g = to_byte(v);
            frame.pixels.at(x, y) = {g, g, g};
            frame.multiplies[i] = 1;
        }
    }
    return frame;
}
