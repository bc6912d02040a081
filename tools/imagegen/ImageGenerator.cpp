// Draws every interface and library picture of the program into a folder as
// PNG files, rendered in software (no display needed). The pictures are stored
// at twice their on-screen size; the program draws them at half size.
//
//   corvela_imagegen <output folder> [font file]
//
// The output folder also receives "names.txt": the file names in the order in
// which the program's resource tables list them.
#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <iostream>
#include <map>

using namespace juce;

namespace
{
    //==========================================================================
    // Palette of the dark interface.
    namespace Palette
    {
        // accent and accentLight colour slider fills, thumbs, knob arcs and card glows; warm marks
        // the album card and the about picture's dot; surface and textDim draw the unticked
        // checkbox; textBright draws the speaker and mode icons.
        const Colour base        { 0xff1a1a1a };
        const Colour surface     { 0xff262626 };
        const Colour raised      { 0xff313133 };
        const Colour line        { 0xff4a4a4c };
        const Colour textDim     { 0xff8c8c8c };
        const Colour textBright  { 0xffdedede };
        const Colour accent      { 0xff5273b6 };
        const Colour accentLight { 0xff7f9ddb };
        const Colour warm        { 0xffd75c3d };
    }

    // Each button picture set has one file per state, suffixed with stateName; lookFor gives that
    // state's colours.
    enum class State { off, hover, on, disabled };

    // faceTop and faceBottom form the face's vertical gradient, border is stroked at borderWidth,
    // and glyph colours the symbol or word drawn on top.
    struct Look
    {
        Colour faceTop, faceBottom, border, glyph;
        float borderWidth;
    };

    // Four states a user must tell apart at a glance: a quiet raised face, a
    // brighter face with an accent rim under the mouse, a filled accent face
    // when pressed or on, and a faded, flat face when disabled.
    Look lookFor (State s)
    {
        switch (s)
        {
            case State::off:      return { Colour (0xff38383b), Colour (0xff2a2a2d), Colour (0xff505054), Colour (0xffc8c8cc), 2.0f };
            case State::hover:    return { Colour (0xff4a4a4f), Colour (0xff3a3a3f), Palette::accentLight,  Colours::white,       3.0f };
            case State::on:       return { Colour (0xff6687cc), Colour (0xff4464a6), Colour (0xff9db8ee),   Colours::white,       2.0f };
            case State::disabled: return { Colour (0xff242426), Colour (0xff202022), Colour (0xff303033), Colour (0xff4e4e52), 2.0f };
        }
        // Reached only if s holds a value outside the four enumerators; such a value then looks
        // like off.
        return lookFor (State::off);
    }

    // Returns the state word used in resource names: "Header_BTN_Back_" + "Hover" + "_png" gives
    // "Header_BTN_Back_Hover_png".
    const char* stateName (State s)
    {
        switch (s)
        {
            case State::off:      return "Off";
            case State::hover:    return "Hover";
            case State::on:       return "On";
            case State::disabled: return "Disabled";
        }
        return "";
    }

    //==========================================================================
    Typeface::Ptr wordTypeface;

    // Every word and title uses the typeface main loads; painters run only after main has set
    // wordTypeface, since buildRecipes merely stores them.
    Font wordFont (float height)
    {
        return Font (wordTypeface).withHeight (height);
    }

    using Glyph = std::function<void (Graphics&, Rectangle<float>, Colour)>;
    using Painter = std::function<void (Graphics&, int, int)>;

    // Curved joins and rounded caps keep stroked glyph ends and corners soft at every stroke
    // width.
    PathStrokeType roundStroke (float width)
    {
        return PathStrokeType (width, PathStrokeType::curved, PathStrokeType::rounded);
    }

    //==========================================================================
    // Glyphs: each draws into a square-ish box in one colour.

    void drawBack (Graphics& g, Rectangle<float> b, Colour c)
    {
        // The stroke is 12% of the box width, so the arrow keeps its weight at any button size; a
        // shaft and a chevron share a tip near x = 0.2.
        const float t = b.getWidth() * 0.12f;
        Path p;
        p.startNewSubPath (b.getRelativePoint (0.80f, 0.50f));
        p.lineTo (b.getRelativePoint (0.22f, 0.50f));
        p.startNewSubPath (b.getRelativePoint (0.48f, 0.22f));
        p.lineTo (b.getRelativePoint (0.20f, 0.50f));
        p.lineTo (b.getRelativePoint (0.48f, 0.78f));
        g.setColour (c);
        g.strokePath (p, roundStroke (t));
    }

    void drawGear (Graphics& g, Rectangle<float> b, Colour c)
    {
        // Radii are fractions of the width: outer 46% and inner 34% give the teeth and gaps, and
        // the hole is 15%.
        const auto centre = b.getCentre();
        const float outer = b.getWidth() * 0.46f, inner = b.getWidth() * 0.34f, hole = b.getWidth() * 0.15f;
        const int teeth = 8;
        Path p;
        // Walks 32 points around the centre; points 1 and 2 of every four sit on the outer radius
        // and 0 and 3 on the inner, giving 8 teeth two steps wide.
        for (int i = 0; i < teeth * 4; ++i)
        {
            // Steps of 2π / 32, about 11.25 degrees, so each tooth and each gap spans two steps.
            const float angle = MathConstants<float>::twoPi * (float) i / (float) (teeth * 4);
            const bool onTooth = (i % 4) == 1 || (i % 4) == 2;
            const auto pt = centre.getPointOnCircumference (onTooth ? outer : inner, angle);
            if (i == 0) p.startNewSubPath (pt); else p.lineTo (pt);
        }
        p.closeSubPath();
        // Corners are rounded before the hole is added, so the hole's ellipse stays a plain
        // circle.
        p = p.createPathWithRoundedCorners (b.getWidth() * 0.03f);
        p.addEllipse (Rectangle<float> (hole * 2, hole * 2).withCentre (centre));
        // Even-odd filling makes the inner ellipse a hole through the gear instead of filling over
        // it.
        p.setUsingNonZeroWinding (false);
        g.setColour (c);
        g.fillPath (p);
    }

    void drawPlus (Graphics& g, Rectangle<float> b, Colour c)
    {
        const float t = b.getWidth() * 0.13f;
        Path p;
        p.startNewSubPath (b.getRelativePoint (0.5f, 0.18f));
        p.lineTo (b.getRelativePoint (0.5f, 0.82f));
        p.startNewSubPath (b.getRelativePoint (0.18f, 0.5f));
        p.lineTo (b.getRelativePoint (0.82f, 0.5f));
        g.setColour (c);
        g.strokePath (p, roundStroke (t));
    }

    void drawImport (Graphics& g, Rectangle<float> b, Colour c)
    {
        // A tray open at the top, running from 58% down to 84% of the height, and a downward arrow
        // whose tip reaches 64–65%, inside the tray.
        const float t = b.getWidth() * 0.10f;
        Path tray;
        tray.startNewSubPath (b.getRelativePoint (0.16f, 0.58f));
        tray.lineTo (b.getRelativePoint (0.16f, 0.84f));
        tray.lineTo (b.getRelativePoint (0.84f, 0.84f));
        tray.lineTo (b.getRelativePoint (0.84f, 0.58f));
        Path arrow;
        arrow.startNewSubPath (b.getRelativePoint (0.5f, 0.12f));
        arrow.lineTo (b.getRelativePoint (0.5f, 0.64f));
        arrow.startNewSubPath (b.getRelativePoint (0.30f, 0.45f));
        arrow.lineTo (b.getRelativePoint (0.5f, 0.65f));
        arrow.lineTo (b.getRelativePoint (0.70f, 0.45f));
        g.setColour (c);
        g.strokePath (tray, roundStroke (t));
        g.strokePath (arrow, roundStroke (t));
    }

    void drawWrench (Graphics& g, Rectangle<float> b, Colour c)
    {
        // The jaw is an open ring of radius 17% around a head at (64%, 36%), and the handle runs
        // from the ring to the lower left.
        const float w = b.getWidth();
        const auto head = b.getRelativePoint (0.64f, 0.36f);
        const float radius = w * 0.17f, t = w * 0.13f;
        const float opening = MathConstants<float>::pi * 0.25f;   // jaw faces up and right
        Path jaw;
        // The arc runs from opening + 0.75 to opening + 2π − 0.75, leaving a 1.5-radian gap
        // centred on opening; JUCE angles run clockwise from twelve o'clock, so π/4 points up and
        // right.
        jaw.addCentredArc (head.x, head.y, radius, radius, 0.0f, opening + 0.75f, opening + MathConstants<float>::twoPi - 0.75f, true);
        Path handle;
        // The handle starts on the ring at 1.25π, opposite the gap, and is stroked 10% thicker
        // than the jaw.
        const auto from = head.getPointOnCircumference (radius, MathConstants<float>::pi * 1.25f);
        handle.startNewSubPath (from);
        handle.lineTo (b.getRelativePoint (0.20f, 0.80f));
        g.setColour (c);
        g.strokePath (jaw, roundStroke (t));
        g.strokePath (handle, roundStroke (t * 1.1f));
    }

    void drawInfo (Graphics& g, Rectangle<float> b, Colour c)
    {
        const float w = b.getWidth();
        g.setColour (c);
        // A ring inset 14% with a 7% stroke, a dot at 33% of the height, and a rounded stem
        // centred at 60%.
        g.drawEllipse (b.reduced (w * 0.14f), w * 0.07f);
        g.fillEllipse (Rectangle<float> (w * 0.11f, w * 0.11f).withCentre (b.getRelativePoint (0.5f, 0.33f)));
        g.fillRoundedRectangle (Rectangle<float> (w * 0.09f, w * 0.26f).withCentre (b.getRelativePoint (0.5f, 0.60f)), w * 0.03f);
    }

    Path triangle (Rectangle<float> r, bool pointsRight)
    {
        // pointsRight puts the tip at the middle of the right edge, otherwise at the middle of the
        // left; corners are rounded by 12% of the width.
        Path p;
        if (pointsRight)
            p.addTriangle (r.getTopLeft(), r.getBottomLeft(), { r.getRight(), r.getCentreY() });
        else
            p.addTriangle (r.getTopRight(), r.getBottomRight(), { r.getX(), r.getCentreY() });
        return p.createPathWithRoundedCorners (r.getWidth() * 0.12f);
    }

    void drawPlay (Graphics& g, Rectangle<float> b, Colour c)
    {
        g.setColour (c);
        // The triangle's box is 42% by 48% of the glyph box, moved right by 4% of the width.
        g.fillPath (triangle (b.withSizeKeepingCentre (b.getWidth() * 0.42f, b.getHeight() * 0.48f).translated (b.getWidth() * 0.04f, 0), true));
    }

    void drawPause (Graphics& g, Rectangle<float> b, Colour c)
    {
        const float w = b.getWidth();
        g.setColour (c);
        // Two bars 13% wide and 46% high, centred at 36% and 64% across.
        for (float x : { 0.36f, 0.64f })
            g.fillRoundedRectangle (Rectangle<float> (w * 0.13f, b.getHeight() * 0.46f).withCentre (b.getRelativePoint (x, 0.5f)), w * 0.03f);
    }

    // A triangle and a bar side by side; barFirst puts the bar on the left.
    Glyph barAndTriangle (bool barFirst, bool pointsRight)
    {
        // Flags are copied into the returned glyph. Previous uses bar then left-pointing triangle,
        // Frame_Next bar then right, Frame_Previous left triangle then bar, Next right triangle
        // then bar.
        return [=] (Graphics& g, Rectangle<float> b, Colour c)
        {
            const float w = b.getWidth(), h = b.getHeight() * 0.40f;
            const float barW = w * 0.09f, triW = w * 0.30f, gap = w * 0.04f;
            // The pair's total width (bar 9%, gap 4%, triangle 30% of the box width) is centred,
            // and both shapes are 40% of the box height.
            const float total = barW + gap + triW;
            float x = b.getCentreX() - total / 2;
            const float y = b.getCentreY() - h / 2;
            g.setColour (c);
            if (barFirst)
            {
                g.fillRoundedRectangle ({ x, y, barW, h }, barW * 0.3f);
                g.fillPath (triangle ({ x + barW + gap, y, triW, h }, pointsRight));
            }
            else
            {
                g.fillPath (triangle ({ x, y, triW, h }, pointsRight));
                g.fillRoundedRectangle ({ x + triW + gap, y, barW, h }, barW * 0.3f);
            }
        };
    }

    Glyph doubleTriangle (bool pointsRight)
    {
        return [=] (Graphics& g, Rectangle<float> b, Colour c)
        {
            // Triangles 24% wide and 36% high; the second starts at 92% of the first's width, so
            // they overlap by a sliver.
            const float w = b.getWidth(), h = b.getHeight() * 0.36f, triW = w * 0.24f;
            const float x = b.getCentreX() - triW, y = b.getCentreY() - h / 2;
            g.setColour (c);
            g.fillPath (triangle ({ x, y, triW, h }, pointsRight));
            g.fillPath (triangle ({ x + triW * 0.92f, y, triW, h }, pointsRight));
        };
    }

    void drawFullscreen (Graphics& g, Rectangle<float> b, Colour c)
    {
        // Corners come from the box inset by 24% on each side; arms are 16% and the stroke 8% of
        // the width.
        const float w = b.getWidth(), t = w * 0.08f, arm = w * 0.16f;
        const auto inner = b.reduced (w * 0.24f);
        Path p;
        for (auto corner : { inner.getTopLeft(), inner.getTopRight(), inner.getBottomLeft(), inner.getBottomRight() })
        {
            // dx and dy are +1 or −1 toward the centre, so each corner's two arms and its short
            // diagonal all point inward.
            const float dx = corner.x < b.getCentreX() ? 1.0f : -1.0f;
            const float dy = corner.y < b.getCentreY() ? 1.0f : -1.0f;
            p.startNewSubPath (corner.translated (dx * arm, 0));
            p.lineTo (corner);
            p.lineTo (corner.translated (0, dy * arm));
            p.startNewSubPath (corner);
            p.lineTo (corner.translated (dx * arm * 0.9f, dy * arm * 0.9f));
        }
        g.setColour (c);
        g.strokePath (p, roundStroke (t));
    }

    void drawSpeaker (Graphics& g, Rectangle<float> b, Colour c, bool loud)
    {
        const float w = b.getWidth();
        // The quiet speaker is drawn at 84% size in the middle; the loud one is full size and
        // moved left by 14% of the width to make room for its waves.
        const float s = loud ? 1.0f : 0.84f;
        const auto box = b.withSizeKeepingCentre (w * s, w * s).translated (loud ? -w * 0.14f : 0.0f, 0.0f);
        Path body;
        body.startNewSubPath (box.getRelativePoint (0.22f, 0.38f));
        body.lineTo (box.getRelativePoint (0.38f, 0.38f));
        body.lineTo (box.getRelativePoint (0.60f, 0.18f));
        body.lineTo (box.getRelativePoint (0.60f, 0.82f));
        body.lineTo (box.getRelativePoint (0.38f, 0.62f));
        body.lineTo (box.getRelativePoint (0.22f, 0.62f));
        body.closeSubPath();
        g.setColour (c);
        g.fillPath (body.createPathWithRoundedCorners (w * 0.03f));
        if (loud)
        {
            const auto centre = box.getRelativePoint (0.58f, 0.5f);
            for (float r : { 0.20f, 0.34f })
            {
                Path wave;
                // Two arcs of radius 20% and 34%, spanning 0.7 to π − 0.7 radians, so they open to
                // the right of the cone.
                wave.addCentredArc (centre.x, centre.y, w * r, w * r, 0.0f, 0.7f, MathConstants<float>::pi - 0.7f, true);
                g.strokePath (wave, roundStroke (w * 0.07f));
            }
        }
    }

    // Scissors-like trim mark: two brackets around a cut line.
    void drawTrimSymbol (Graphics& g, Rectangle<float> b, Colour c)
    {
        // Two facing brackets stroked at 10% of the width, with a filled bar 8% by 40% between
        // them as the cut line.
        const float w = b.getWidth(), t = w * 0.10f;
        Path p;
        p.startNewSubPath (b.getRelativePoint (0.38f, 0.18f));
        p.lineTo (b.getRelativePoint (0.22f, 0.18f));
        p.lineTo (b.getRelativePoint (0.22f, 0.82f));
        p.lineTo (b.getRelativePoint (0.38f, 0.82f));
        p.startNewSubPath (b.getRelativePoint (0.62f, 0.18f));
        p.lineTo (b.getRelativePoint (0.78f, 0.18f));
        p.lineTo (b.getRelativePoint (0.78f, 0.82f));
        p.lineTo (b.getRelativePoint (0.62f, 0.82f));
        g.setColour (c);
        g.strokePath (p, roundStroke (t));
        g.fillRoundedRectangle (Rectangle<float> (w * 0.08f, w * 0.40f).withCentre (b.getCentre()), w * 0.03f);
    }

    // Three faders at different heights.
    void drawMixSymbol (Graphics& g, Rectangle<float> b, Colour c)
    {
        const float w = b.getWidth();
        const float knobs[] = { 0.62f, 0.34f, 0.52f };
        g.setColour (c);
        for (int i = 0; i < 3; ++i)
        {
            // Tracks stand at 25%, 50% and 75% across. Vertical offsets are also multiples of the
            // width, so the symbol assumes a square box, as wordButton passes.
            const float x = b.getX() + w * (0.25f + 0.25f * (float) i);
            g.fillRoundedRectangle ({ x - w * 0.025f, b.getY() + w * 0.16f, w * 0.05f, w * 0.68f }, w * 0.025f);
            g.fillRoundedRectangle (Rectangle<float> (w * 0.17f, w * 0.11f).withCentre ({ x, b.getY() + w * knobs[i] }), w * 0.04f);
        }
    }

    void drawCameraSymbol (Graphics& g, Rectangle<float> b, Colour c)
    {
        const float w = b.getWidth();
        // The body is 76% by 52%, centred a little below the middle; a 28% by 14% bump sits
        // centred on its top edge.
        const auto body = Rectangle<float> (w * 0.76f, w * 0.52f).withCentre (b.getRelativePoint (0.5f, 0.56f));
        Path p;
        p.addRoundedRectangle (body, w * 0.08f);
        p.addRoundedRectangle (Rectangle<float> (w * 0.28f, w * 0.14f).withCentre ({ b.getCentreX(), body.getY() }), w * 0.04f);
        p.addEllipse (Rectangle<float> (w * 0.30f, w * 0.30f).withCentre (body.getCentre()));
        // Even-odd filling turns the 30% lens circle into a hole in the body; a separate 14% disc
        // then fills its middle.
        p.setUsingNonZeroWinding (false);
        g.setColour (c);
        g.fillPath (p);
        g.fillEllipse (Rectangle<float> (w * 0.14f, w * 0.14f).withCentre (body.getCentre()));
    }

    void drawFxSymbol (Graphics& g, Rectangle<float> b, Colour c)
    {
        // A four-pointed spark.
        const auto centre = b.getCentre();
        const float R = b.getWidth() * 0.40f, r = b.getWidth() * 0.11f;
        Path p;
        for (int i = 0; i < 8; ++i)
        {
            // Eight points at π/4 steps, alternating 40% and 11% of the width, so the even ones
            // form four long points.
            const auto pt = centre.getPointOnCircumference (i % 2 == 0 ? R : r, MathConstants<float>::pi * 0.25f * (float) i);
            if (i == 0) p.startNewSubPath (pt); else p.lineTo (pt);
        }
        p.closeSubPath();
        g.setColour (c);
        g.fillPath (p);
    }

    void drawPower (Graphics& g, Rectangle<float> b, Colour c)
    {
        const float w = b.getWidth(), t = w * 0.10f;
        const auto centre = b.getCentre().translated (0, w * 0.03f);
        Path ring;
        // Radius 28%, centred 3% below the middle; the arc skips 0.6 radians either side of twelve
        // o'clock, where the stem from 14% to 48% stands.
        ring.addCentredArc (centre.x, centre.y, w * 0.28f, w * 0.28f, 0.0f, 0.6f, MathConstants<float>::twoPi - 0.6f, true);
        Path stem;
        stem.startNewSubPath (b.getRelativePoint (0.5f, 0.14f));
        stem.lineTo (b.getRelativePoint (0.5f, 0.48f));
        g.setColour (c);
        g.strokePath (ring, roundStroke (t));
        g.strokePath (stem, roundStroke (t));
    }

    void drawBracket (Graphics& g, Rectangle<float> b, Colour c, bool opening)
    {
        const float t = b.getHeight() * 0.11f;
        // With opening true the path runs from the right edge to the left and back, drawing "[",
        // otherwise "]"; the stroke is 11% of the height.
        const float x0 = opening ? b.getRight() : b.getX();
        const float x1 = opening ? b.getX() : b.getRight();
        Path p;
        p.startNewSubPath (x0, b.getY());
        p.lineTo (x1, b.getY());
        p.lineTo (x1, b.getBottom());
        p.lineTo (x0, b.getBottom());
        g.setColour (c);
        g.strokePath (p, roundStroke (t));
    }

    //==========================================================================
    // Button faces.

    enum class Shape { roundedSquare, circle, pill };

    Path facePath (Shape shape, Rectangle<float> r)
    {
        Path p;
        switch (shape)
        {
            // Rounded squares use a corner radius of 22% of the height; a pill's radius is half
            // the height, so its ends are semicircles.
            case Shape::roundedSquare: p.addRoundedRectangle (r, r.getHeight() * 0.22f); break;
            case Shape::circle:        p.addEllipse (r); break;
            case Shape::pill:          p.addRoundedRectangle (r, r.getHeight() * 0.5f); break;
        }
        return p;
    }

    void drawFace (Graphics& g, Shape shape, Rectangle<float> r, State s)
    {
        const auto look = lookFor (s);
        const auto path = facePath (shape, r);

        // Disabled faces lie flat with no shadow; pressed faces get a lighter one (alpha 0.35
        // rather than 0.55). Shadow radius is 8% and offset 3% of the height, truncated to whole
        // pixels.
        if (s != State::disabled)
        {
            // Soft drop shadow lifts the face off the strip.
            DropShadow (Colours::black.withAlpha (s == State::on ? 0.35f : 0.55f), (int) (r.getHeight() * 0.08f), { 0, (int) (r.getHeight() * 0.03f) })
                .drawForPath (g, path);
        }

        g.setGradientFill (ColourGradient (look.faceTop, r.getX(), r.getY(), look.faceBottom, r.getX(), r.getBottom(), false));
        g.fillPath (path);

        if (s == State::on)
        {
            // Pressed faces are lit from below, the others from above.
            g.setColour (Colours::black.withAlpha (0.18f));
            // withTrimmedBottom keeps the upper 45% of the face, which is then darkened.
            g.fillPath (facePath (shape, r.withTrimmedBottom (r.getHeight() * 0.55f)));
        }
        else if (s != State::disabled)
        {
            g.setColour (Colours::white.withAlpha (0.05f));
            // The highlight covers the upper part of a face inset by 6% of the height, so a rim of
            // the gradient shows around it.
            g.fillPath (facePath (shape, r.reduced (r.getHeight() * 0.06f).withTrimmedBottom (r.getHeight() * 0.45f)));
        }

        g.setColour (look.border);
        // Insetting by half the stroke width keeps the whole border inside r.
        g.strokePath (facePath (shape, r.reduced (look.borderWidth * 0.5f)), PathStrokeType (look.borderWidth));
    }

    Painter iconButton (Shape shape, Glyph glyph, State s, float glyphScale = 0.62f, Glyph glyphWhenOn = {})
    {
        return [=] (Graphics& g, int w, int h)
        {
            // The 7% margin leaves room for the shadow: a 78-pixel button gives about 5.5 pixels
            // each side.
            const auto area = Rectangle<float> ((float) w, (float) h).reduced (h * 0.07f);
            drawFace (g, shape, area, s);
            // The glyph box is a square of glyphScale times the shorter side; Play's 98x78 picture
            // gives 67.1 × 0.8 ≈ 53.7 pixels.
            const float side = jmin (area.getWidth(), area.getHeight()) * glyphScale;
            const auto box = Rectangle<float> (side, side).withCentre (area.getCentre());
            // The on state switches to glyphWhenOn when one is given, which is how Play shows
            // pause; an empty function leaves glyph.
            const auto& chosen = (s == State::on && glyphWhenOn) ? glyphWhenOn : glyph;
            chosen (g, box, lookFor (s).glyph);
        };
    }

    // A word button: an optional symbol on the left and the word beside it.
    Painter wordButton (const String& word, Glyph symbol, State s)
    {
        return [=] (Graphics& g, int w, int h)
        {
            // For a 162x62 tab: the margin is 4.96, so the area is about 152.1 by 52.1, and the
            // content loses 11.5 a side, leaving 129.2.
            const auto area = Rectangle<float> ((float) w, (float) h).reduced (h * 0.08f);
            drawFace (g, Shape::roundedSquare, area, s);
            const auto colour = lookFor (s).glyph;
            auto content = area.reduced (area.getHeight() * 0.22f, 0);
            const float symbolSide = area.getHeight() * 0.56f;
            const float gap = symbol ? area.getHeight() * 0.16f : 0.0f;
            // Room for the word is the content width less the symbol and its gap: 129.2 − 29.2 −
            // 8.3 ≈ 91.7 on a tab, the whole 129.2 without a symbol.
            const float room = content.getWidth() - (symbol ? symbolSide + gap : 0.0f);
            auto font = wordFont (area.getHeight() * 0.48f);
            // Too wide a word has its height scaled by room / width, so it fits exactly; shorter
            // words keep 48% of the face height.
            if (font.getStringWidthFloat (word) > room)
                font = font.withHeight (font.getHeight() * room / font.getStringWidthFloat (word));
            const float textW = font.getStringWidthFloat (word);
            const float total = textW + (symbol ? symbolSide + gap : 0.0f);
            // Symbol, gap and word are measured together and the group is centred in the content.
            float x = content.getCentreX() - total / 2;
            if (symbol)
            {
                symbol (g, Rectangle<float> (symbolSide, symbolSide).withPosition (x, area.getCentreY() - symbolSide / 2), colour);
                x += symbolSide + gap;
            }
            g.setColour (colour);
            g.setFont (font);
            // The box is textW plus 2 pixels wide and left-justified, so the word starts exactly
            // at x.
            g.drawText (word, Rectangle<float> (textW + 2, area.getHeight()).withPosition (x, area.getY()), Justification::centredLeft, false);
        };
    }

    // "Set" with a bracket before (trim start) or after (trim end) the word.
    Painter trimSetButton (bool start, State s)
    {
        return [=] (Graphics& g, int w, int h)
        {
            // Unlike wordButton the word "Set" is never shrunk; on a 122x62 picture the bracket is
            // about 9.4 wide and 29.2 high, with a 9.4 gap.
            const auto area = Rectangle<float> ((float) w, (float) h).reduced (h * 0.08f);
            drawFace (g, Shape::roundedSquare, area, s);
            const auto colour = lookFor (s).glyph;
            const auto font = wordFont (area.getHeight() * 0.48f);
            const String word ("Set");
            const float textW = font.getStringWidthFloat (word);
            const float bracketW = area.getHeight() * 0.18f, bracketH = area.getHeight() * 0.56f, gap = area.getHeight() * 0.18f;
            // Bracket, gap and word are centred as one group, and the bracket goes before or after
            // the word.
            float x = area.getCentreX() - (textW + bracketW + gap) / 2;
            const float by = area.getCentreY() - bracketH / 2;
            if (start)
            {
                drawBracket (g, { x, by, bracketW, bracketH }, colour, true);
                x += bracketW + gap;
            }
            g.setColour (colour);
            g.setFont (font);
            g.drawText (word, Rectangle<float> (textW + 2, area.getHeight()).withPosition (x, area.getY()), Justification::centredLeft, false);
            if (! start)
                drawBracket (g, { x + textW + gap, by, bracketW, bracketH }, colour, false);
        };
    }

    //==========================================================================
    // Strips, sliders and large pictures.

    void stripGradient (Graphics& g, int w, int h, Colour top, Colour bottom)
    {
        // The gradient runs from top to bottom over the whole picture, so each column is identical
        // and tiles horizontally.
        g.setGradientFill (ColourGradient (top, 0, 0, bottom, 0, (float) h, false));
        g.fillAll();
    }

    // Header: a vertical gradient with a dark bottom rule; ends get a rounded
    // inner highlight so the strip reads as one panel.
    Painter headerStrip (int endSide)
    {
        // endSide is 0 for the middle tile and −1 or 1 for the left and right end pieces; each
        // gets a 2-pixel top highlight and a 2-pixel black bottom rule.
        return [=] (Graphics& g, int w, int h)
        {
            stripGradient (g, w, h, Colour (0xff2e2e31), Colour (0xff1f1f21));
            g.setColour (Colours::white.withAlpha (0.07f));
            g.fillRect (0, 0, w, 2);
            g.setColour (Colours::black);
            g.fillRect (0, h - 2, w, 2);
            if (endSide != 0)
            {
                // An end piece also gets a faint 2-pixel column on its outer edge, between the top
                // and bottom rules.
                const int x = endSide < 0 ? 0 : w - 2;
                g.setColour (Colours::white.withAlpha (0.04f));
                g.fillRect (x, 2, 2, h - 4);
            }
        };
    }

    Painter footerStrip (int endSide)
    {
        return [=] (Graphics& g, int w, int h)
        {
            // A 2-pixel black top rule with a 2-pixel highlight beneath it; only the left end (−1)
            // adds more, and the right end matches the middle tile.
            stripGradient (g, w, h, Colour (0xff29292c), Colour (0xff19191b));
            g.setColour (Colours::black);
            g.fillRect (0, 0, w, 2);
            g.setColour (Colours::white.withAlpha (0.06f));
            g.fillRect (0, 2, w, 2);
            if (endSide < 0)
            {
                // A recessed well behind the transport buttons.
                const Rectangle<float> well (8.0f, 8.0f, (float) w - 16.0f, (float) h - 18.0f);
                // The well is inset 8 pixels from the top and sides and 10 from the bottom: 504 by
                // 82 on the 520x100 left piece. Its faint outline is shifted 1 pixel down.
                g.setColour (Colours::black.withAlpha (0.22f));
                g.fillRoundedRectangle (well, 16.0f);
                g.setColour (Colours::white.withAlpha (0.04f));
                g.drawRoundedRectangle (well.translated (0, 1), 16.0f, 1.5f);
            }
        };
    }

    // The groove sits where the slider paints its played part: x from 20,
    // y 26 to 36 in picture pixels (10..13..18 on screen).
    Rectangle<float> grooveFor (int w)
    {
        // Margins of 20 pixels each side, so the 742-pixel position track gets a 702-pixel groove;
        // both tracks use the same y.
        return { 20.0f, 26.0f, (float) w - 40.0f, 10.0f };
    }

    Painter sliderTrack (bool filled)
    {
        return [=] (Graphics& g, int w, int h)
        {
            const auto groove = grooveFor (w);
            g.setColour (Colours::white.withAlpha (0.06f));
            // The highlight copy sits 2 pixels lower and is drawn first, so the dark groove covers
            // all of it but a 2-pixel lip at the bottom.
            g.fillRoundedRectangle (groove.translated (0, 2), 5.0f);
            g.setColour (Colour (0xff0e0e10));
            g.fillRoundedRectangle (groove, 5.0f);
            g.setColour (Colour (0xff3c3c40));
            // The 1-pixel outline is inset by half a pixel so it stays inside the groove.
            g.drawRoundedRectangle (groove.reduced (0.5f), 5.0f, 1.0f);
            if (filled)
            {
                // The filled track runs from accentLight at the left to accent at the right, inset
                // 1.5 pixels inside the outline.
                g.setGradientFill (ColourGradient (Palette::accentLight, groove.getX(), 0, Palette::accent, groove.getRight(), 0, false));
                g.fillRoundedRectangle (groove.reduced (1.5f), 4.0f);
            }
        };
    }

    // Position thumb: an upright rounded handle centred in its picture, on
    // the groove's centre line.
    void positionThumb (Graphics& g, int w, int h)
    {
        // The 26x50 handle is centred in the 102-pixel picture at y = 31, the groove's centre (26
        // + 10 / 2), spanning y 6 to 56 of the 62.
        const auto handle = Rectangle<float> (26.0f, 50.0f).withCentre ({ w / 2.0f, 31.0f });
        // The shadow is cast from the handle rounded to whole pixels, 6 pixels soft and 2 pixels
        // down.
        DropShadow (Colours::black.withAlpha (0.6f), 6, { 0, 2 }).drawForRectangle (g, handle.toNearestInt());
        g.setGradientFill (ColourGradient (Colour (0xffededf0), 0, handle.getY(), Colour (0xffb9b9be), 0, handle.getBottom(), false));
        g.fillRoundedRectangle (handle, 9.0f);
        g.setColour (Palette::accent);
        g.fillRoundedRectangle (Rectangle<float> (4.0f, 26.0f).withCentre (handle.getCentre()), 2.0f);
    }

    void volumeThumb (Graphics& g, int w, int h)
    {
        // The 22-pixel knob also centres on y = 31, the groove's centre line in the 42-pixel
        // volume track; it spans y 20 to 42.
        const auto knob = Rectangle<float> (22.0f, 22.0f).withCentre ({ w / 2.0f, 31.0f });
        Path p;
        p.addEllipse (knob);
        DropShadow (Colours::black.withAlpha (0.6f), 5, { 0, 1 }).drawForPath (g, p);
        g.setGradientFill (ColourGradient (Colour (0xffededf0), 0, knob.getY(), Colour (0xffb9b9be), 0, knob.getBottom(), false));
        g.fillPath (p);
        g.setColour (Palette::accent);
        g.fillEllipse (Rectangle<float> (8.0f, 8.0f).withCentre (knob.getCentre()));
    }

    void checkbox (Graphics& g, int w, int h, bool ticked)
    {
        // The box is inset 3 pixels, giving 30x30 in a 36x36 picture.
        const auto box = Rectangle<float> ((float) w, (float) h).reduced (3.0f);
        if (ticked)
        {
            g.setGradientFill (ColourGradient (Colour (0xff6687cc), 0, box.getY(), Colour (0xff4464a6), 0, box.getBottom(), false));
            g.fillRoundedRectangle (box, 6.0f);
            Path tick;
            tick.startNewSubPath (box.getRelativePoint (0.22f, 0.52f));
            tick.lineTo (box.getRelativePoint (0.42f, 0.72f));
            tick.lineTo (box.getRelativePoint (0.78f, 0.30f));
            g.setColour (Colours::white);
            g.strokePath (tick, roundStroke (4.0f));
        }
        else
        {
            g.setColour (Palette::surface);
            g.fillRoundedRectangle (box, 6.0f);
            g.setColour (Palette::textDim);
            // The 2.5-pixel outline is drawn on a box inset by 1.25, half its width, so it stays
            // inside the fill.
            g.drawRoundedRectangle (box.reduced (1.25f), 5.0f, 2.5f);
        }
    }

    // Browser mode icons, light on transparent.
    void mediaIcon (Graphics& g, Rectangle<float> b, Colour c)
    {
        g.setColour (c);
        // Four cells of 32% with 8% gaps make a 72% grid; x0 and y0 place its top-left corner so
        // the grid is centred.
        const float cell = b.getWidth() * 0.32f, gap = b.getWidth() * 0.08f;
        const float x0 = b.getCentreX() - cell - gap / 2, y0 = b.getCentreY() - cell - gap / 2;
        // i % 2 picks the column and i / 2 the row.
        for (int i = 0; i < 4; ++i)
            g.fillRoundedRectangle (x0 + (float) (i % 2) * (cell + gap), y0 + (float) (i / 2) * (cell + gap), cell, cell, cell * 0.22f);
    }

    void recentIcon (Graphics& g, Rectangle<float> b, Colour c)
    {
        const float w = b.getWidth();
        g.setColour (c);
        // A clock face inset 12%, with hands from 26% of the height down to the centre and on to
        // the lower right.
        g.drawEllipse (b.reduced (w * 0.12f), w * 0.08f);
        Path hands;
        hands.startNewSubPath (b.getRelativePoint (0.5f, 0.26f));
        hands.lineTo (b.getCentre());
        hands.lineTo (b.getRelativePoint (0.67f, 0.62f));
        g.strokePath (hands, roundStroke (w * 0.08f));
    }

    void albumsIcon (Graphics& g, Rectangle<float> b, Colour c)
    {
        // Three cards, each 6% further left and 10% lower than the last; the rear two are drawn
        // first and more transparent, so the front one covers them.
        const float w = b.getWidth();
        g.setColour (c.withAlpha (0.45f));
        g.fillRoundedRectangle (b.getX() + w * 0.26f, b.getY() + w * 0.12f, w * 0.56f, w * 0.48f, w * 0.07f);
        g.setColour (c.withAlpha (0.7f));
        g.fillRoundedRectangle (b.getX() + w * 0.20f, b.getY() + w * 0.22f, w * 0.56f, w * 0.48f, w * 0.07f);
        g.setColour (c);
        g.fillRoundedRectangle (b.getX() + w * 0.14f, b.getY() + w * 0.32f, w * 0.56f, w * 0.48f, w * 0.07f);
    }

    void recorderIcon (Graphics& g, Rectangle<float> b, Colour c)
    {
        const float w = b.getWidth();
        g.setColour (c);
        // The body spans 10% to 62% across; the triangle's tip sits at 62%, on the body's right
        // edge, and widens to the right.
        g.fillRoundedRectangle (b.getX() + w * 0.10f, b.getY() + w * 0.30f, w * 0.52f, w * 0.40f, w * 0.08f);
        Path lens;
        lens.addTriangle (b.getRelativePoint (0.62f, 0.50f), b.getRelativePoint (0.90f, 0.30f), b.getRelativePoint (0.90f, 0.70f));
        g.fillPath (lens.createPathWithRoundedCorners (w * 0.03f));
    }

    // Large library and editor pictures: a dark card with a big symbol.
    void cardBackground (Graphics& g, int w, int h, Colour tint)
    {
        g.setGradientFill (ColourGradient (Colour (0xff2b2c30), 0, 0, Colour (0xff17181a), 0, (float) h, false));
        g.fillAll();
        // A radial glow centred at (0.5w, 0.45h) fades out at 1.1w, a radius of 0.6w: about 614
        // pixels on a 1024-wide card.
        g.setGradientFill (ColourGradient (tint.withAlpha (0.22f), w * 0.5f, h * 0.45f, tint.withAlpha (0.0f), w * 1.1f, h * 0.45f, true));
        g.fillAll();
    }

    void videoCard (Graphics& g, int w, int h)
    {
        cardBackground (g, w, h, Palette::accent);
        // u scales all sizes to a 574-pixel-high card; the library cards are 574 high, so there u
        // = 1.
        const float u = (float) h / 574.0f;
        const auto frame = Rectangle<float> (420 * u, 290 * u).withCentre ({ w / 2.0f, h / 2.0f });
        Path strip;
        strip.addRoundedRectangle (frame, 26 * u);
        // Sprocket holes along both edges.
        for (int i = 0; i < 7; ++i)
        {
            // Seven 28-wide holes every 56 units starting 28 in: the last ends at 28 + 6 × 56 + 28
            // = 392 of 420, leaving 28 on both sides.
            const float x = frame.getX() + 28 * u + (float) i * 56 * u;
            strip.addRoundedRectangle (x, frame.getY() + 16 * u, 28 * u, 22 * u, 5 * u);
            strip.addRoundedRectangle (x, frame.getBottom() - 38 * u, 28 * u, 22 * u, 5 * u);
        }
        // The window is the frame inset 20 units at the sides and 54 at the top and bottom,
        // between the rows of holes.
        strip.addRoundedRectangle (frame.reduced (20 * u, 54 * u), 12 * u);
        // Even-odd filling turns the holes and the window into cut-outs of the strip.
        strip.setUsingNonZeroWinding (false);
        g.setColour (Colour (0xff8f96a6));
        g.fillPath (strip);
        g.setColour (Colours::white.withAlpha (0.9f));
        // A 70x80 play triangle, 90% opaque, sits 6 units right of the frame's centre.
        g.fillPath (triangle (Rectangle<float> (70 * u, 80 * u).withCentre (frame.getCentre().translated (6 * u, 0)), true));
    }

    void audioSymbol (Graphics& g, Rectangle<float> area, float u)
    {
        // Waveform bars fading towards both ends.
        const int bars = 23;
        // Bars 12 units wide with 10-unit gaps: 23 × 12 + 22 × 10 = 496 units, centred in the
        // area.
        const float barW = 12 * u, gap = 10 * u;
        const float total = bars * barW + (bars - 1) * gap;
        for (int i = 0; i < bars; ++i)
        {
            const float t = (float) i / (float) (bars - 1);
            // sin(πt) is 0 at both ends and 1 in the middle, so the bars rise toward the centre.
            const float envelope = std::sin (t * MathConstants<float>::pi);
            // The wobble lies between 0.55 and 1.0 and varies with i, so neighbouring bars differ
            // in height.
            const float wobble = 0.55f + 0.45f * std::abs (std::sin ((float) i * 1.7f));
            // The tallest bars reach 80% of the area's height; the 14-unit floor keeps the end
            // bars visible where the envelope is 0.
            const float barH = jmax (14 * u, area.getHeight() * 0.8f * envelope * wobble);
            const float x = area.getCentreX() - total / 2 + (float) i * (barW + gap);
            g.setGradientFill (ColourGradient (Palette::accentLight, 0, area.getCentreY() - barH / 2, Colour (0xff8f96a6), 0, area.getCentreY() + barH / 2, false));
            g.fillRoundedRectangle (x, area.getCentreY() - barH / 2, barW, barH, barW / 2);
        }
    }

    void audioCard (Graphics& g, int w, int h)
    {
        cardBackground (g, w, h, Palette::accentLight);
        const float u = (float) h / 574.0f;
        // The waveform area is 520 by 260 units; editorAudio uses the same call.
        audioSymbol (g, Rectangle<float> (520 * u, 260 * u).withCentre ({ w / 2.0f, h / 2.0f }), u);
    }

    void albumCard (Graphics& g, int w, int h)
    {
        cardBackground (g, w, h, Palette::warm);
        const float u = (float) h / 574.0f;
        const auto centre = Point<float> (w / 2.0f, h / 2.0f + 16 * u);
        const float cw = 360 * u, ch = 230 * u;
        const Colour shades[] = { Colour (0xff4a4d55), Colour (0xff646873), Colour (0xff8f96a6) };
        for (int i = 0; i < 3; ++i)
        {
            // Offsets of (i − 1) × 30 units put card 0 up and to the left and card 2 down and to
            // the right; drawing in index order puts the lightest shade in front.
            const auto card = Rectangle<float> (cw, ch).withCentre (centre.translated ((float) (i - 1) * 30 * u, (float) (i - 1) * 30 * u));
            // Shadow radius 18 and offset 6 units, truncated to whole pixels.
            DropShadow (Colours::black.withAlpha (0.5f), (int) (18 * u), { 0, (int) (6 * u) }).drawForRectangle (g, card.toNearestInt());
            g.setColour (shades[i]);
            g.fillRoundedRectangle (card, 20 * u);
        }
        // The front card shows a landscape.
        const auto front = Rectangle<float> (cw, ch).withCentre (centre.translated (30 * u, 30 * u)).reduced (22 * u);
        // The landscape area is the front card inset by 22 units. Hills run from its bottom-left
        // up to a peak 35% across, dip, rise at 72% and end bottom-right; the sun sits at upper
        // right.
        Path hills;
        hills.startNewSubPath (front.getBottomLeft());
        hills.lineTo (front.getRelativePoint (0.35f, 0.45f));
        hills.lineTo (front.getRelativePoint (0.55f, 0.72f));
        hills.lineTo (front.getRelativePoint (0.72f, 0.52f));
        hills.lineTo (front.getBottomRight());
        hills.closeSubPath();
        g.setColour (Colour (0xff2b2c30));
        g.fillPath (hills.createPathWithRoundedCorners (8 * u));
        g.setColour (Palette::warm);
        g.fillEllipse (Rectangle<float> (44 * u, 44 * u).withCentre (front.getRelativePoint (0.78f, 0.24f)));
    }

    void editorAudio (Graphics& g, int w, int h)
    {
        // A flat fill, then a radial glow from the centre fading out at 1.1w (radius 0.6w).
        g.fillAll (Colour (0xff111113));
        g.setGradientFill (ColourGradient (Palette::accent.withAlpha (0.18f), w * 0.5f, h * 0.5f, Palette::accent.withAlpha (0.0f), w * 1.1f, h * 0.5f, true));
        g.fillAll();
        // 1148 / 574 = 2, so on this 2048x1148 picture the waveform is twice its size on the audio
        // card.
        const float u = (float) h / 574.0f;
        audioSymbol (g, Rectangle<float> (520 * u, 260 * u).withCentre ({ w / 2.0f, h / 2.0f }), u);
    }

    void aboutBackground (Graphics& g, int w, int h)
    {
        g.setGradientFill (ColourGradient (Colour (0xff2b2c31), 0, 0, Colour (0xff141416), 0, (float) h, false));
        g.fillAll();
        // Coordinates are fixed for the 800x450 picture: the glow is centred at (250, 170) and
        // fades out at x = 650, a radius of 400.
        g.setGradientFill (ColourGradient (Palette::accent.withAlpha (0.35f), 250, 170, Palette::accent.withAlpha (0.0f), 650, 170, true));
        g.fillAll();

        // Mark: a lens of three rings.
        const Point<float> centre (170.0f, 180.0f);
        for (int i = 0; i < 3; ++i)
        {
            // Radii 70, 50 and 30 with an 8-pixel stroke; the middle ring takes accentLight.
            const float r = 70.0f - (float) i * 20.0f;
            g.setColour (i == 1 ? Palette::accentLight : Colour (0xffd8dbe3));
            g.drawEllipse (Rectangle<float> (r * 2, r * 2).withCentre (centre), 8.0f);
        }
        g.setColour (Palette::warm);
        g.fillEllipse (Rectangle<float> (22.0f, 22.0f).withCentre (centre));

        g.setColour (Colour (0xfff0f1f4));
        g.setFont (wordFont (72.0f));
        // The title and the subtitle beneath it are left-justified starting near x = 280, right of
        // the mark.
        g.drawText ("Corvela", Rectangle<float> (280, 120, 480, 80), Justification::centredLeft, false);
        g.setColour (Colour (0xff9aa0ad));
        g.setFont (wordFont (22.0f));
        g.drawText ("Video library and editor", Rectangle<float> (284, 200, 480, 34), Justification::centredLeft, false);

        // Light band at the bottom: the panel's version and notice texts are
        // dark grey and sit here.
        const int band = h - 52;
        // With h = 450 the band starts at y = 398 and is 52 pixels tall; its top 3 pixels are an
        // accent line.
        g.setColour (Colour (0xffe4e5e8));
        g.fillRect (0, band, w, h - band);
        g.setColour (Palette::accent);
        g.fillRect (0, band, w, 3);
    }

    // A vertical strip of 101 knob positions, 82 x 82 each.
    void knobStrip (Graphics& g, int w, int h)
    {
        // Frames are square cells stacked top to bottom; 8282 / 82 gives the 101.
        const int frames = h / w;
        for (int i = 0; i < frames; ++i)
        {
            const auto cell = Rectangle<float> (0, (float) (i * w), (float) w, (float) w);
            const auto centre = cell.getCentre();
            const float r = w * 0.36f;
            const float start = MathConstants<float>::pi * -0.75f, end = MathConstants<float>::pi * 0.75f;
            // The pointer sweeps from −0.75π to 0.75π (270 degrees) in equal steps: frame 0 points
            // at the start, frame 50 straight up, frame 100 at the end.
            const float angle = start + (end - start) * (float) i / (float) (frames - 1);
            Path track, value;
            // The dark track spans the whole sweep and the accent arc only up to this frame's
            // angle, both at radius r + 4 with a 5-pixel stroke.
            track.addCentredArc (centre.x, centre.y, r + 4, r + 4, 0, start, end, true);
            value.addCentredArc (centre.x, centre.y, r + 4, r + 4, 0, start, angle, true);
            g.setColour (Colour (0xff0e0e10));
            g.strokePath (track, PathStrokeType (5.0f));
            g.setColour (Palette::accentLight);
            g.strokePath (value, PathStrokeType (5.0f));
            g.setGradientFill (ColourGradient (Colour (0xff48484d), 0, centre.y - r, Colour (0xff2a2a2d), 0, centre.y + r, false));
            // The body disc is 1.6r across, inside the arcs; on 82-pixel cells r is about 29.5.
            g.fillEllipse (Rectangle<float> (r * 1.6f, r * 1.6f).withCentre (centre));
            Path pointer;
            // The pointer runs from 25% to 70% of r along the frame's angle.
            pointer.startNewSubPath (centre.getPointOnCircumference (r * 0.25f, angle));
            pointer.lineTo (centre.getPointOnCircumference (r * 0.7f, angle));
            g.setColour (Colours::white);
            g.strokePath (pointer, roundStroke (4.0f));
        }
    }

    //==========================================================================
    struct Recipe
    {
        // Pixel size of the stored picture; paint is called with these same width and height.
        int width, height;
        Painter paint;
    };

    void addButtonSet (std::map<String, Recipe>& recipes, const String& prefix, int w, int h,
                       const std::function<Painter (State)>& make)
    {
        // Adds four recipes, each keyed by prefix + state + "_png" with the painter make returns
        // for that state, all sharing one size.
        for (auto s : { State::off, State::hover, State::on, State::disabled })
            recipes[prefix + stateName (s) + "_png"] = { w, h, make (s) };
    }

    std::map<String, Recipe> buildRecipes()
    {
        // The map is sorted by name, so the order recipes are added does not matter; main writes
        // files in orderedNames order.
        std::map<String, Recipe> recipes;

        recipes["AboutBG_png"] = { 800, 450, aboutBackground };
        recipes["Checkbox_Off_png"] = { 36, 36, [] (Graphics& g, int w, int h) { checkbox (g, w, h, false); } };
        recipes["Checkbox_On_png"] = { 36, 36, [] (Graphics& g, int w, int h) { checkbox (g, w, h, true); } };
        recipes["Library_ICON_VideoAsset_png"] = { 1024, 574, videoCard };
        recipes["Library_ICON_AudioAsset_png"] = { 1024, 574, audioCard };
        recipes["Library_ICON_AlbumAsset_png"] = { 1024, 574, albumCard };

        recipes["Header_BG_png"] = { 40, 82, headerStrip (0) };
        recipes["Header_BG_Left_png"] = { 20, 82, headerStrip (-1) };
        recipes["Header_BG_Right_png"] = { 20, 82, headerStrip (1) };

        const std::pair<const char*, Glyph> headerButtons[] = {
            { "Header_BTN_Back_", drawBack }, { "Header_BTN_Preferences_", drawGear }, { "Header_BTN_Add_", drawPlus },
            { "Header_BTN_Import_", drawImport }, { "Header_BTN_Edit_", drawWrench } };
        // The init-capture copies each glyph into the painter, which outlives this local array. A
        // structured binding cannot be captured by name before C++20.
        for (auto& [prefix, glyph] : headerButtons)
            addButtonSet (recipes, prefix, 82, 82, [glyph = glyph] (State s) { return iconButton (Shape::roundedSquare, glyph, s, 0.6f); });

        const std::tuple<const char*, const char*, Glyph> tabs[] = {
            { "Edit_BTN_Trim_", "Trim", drawTrimSymbol }, { "Edit_BTN_Mix_", "Mix", drawMixSymbol },
            { "Edit_BTN_Snapshot_", "Snapshot", drawCameraSymbol }, { "Edit_BTN_Fx_", "Fx", drawFxSymbol } };
        // Each tab shows its word next to its symbol; Cancel and Save below pass an empty symbol,
        // so their word is centred alone.
        for (auto& [prefix, word, glyph] : tabs)
            addButtonSet (recipes, prefix, 162, 62, [word = word, glyph = glyph] (State s) { return wordButton (word, glyph, s); });
        addButtonSet (recipes, "Edit_BTN_Cancel_", 122, 62, [] (State s) { return wordButton ("Cancel", {}, s); });
        addButtonSet (recipes, "Edit_BTN_Save_", 122, 62, [] (State s) { return wordButton ("Save", {}, s); });
        addButtonSet (recipes, "Trim_BTN_SetStart_", 122, 62, [] (State s) { return trimSetButton (true, s); });
        addButtonSet (recipes, "Trim_BTN_SetEnd_", 122, 62, [] (State s) { return trimSetButton (false, s); });
        recipes["Edit_ICON_Audio_png"] = { 2048, 1148, editorAudio };

        recipes["Footer_BG_png"] = { 40, 100, footerStrip (0) };
        // The left end is 520 wide because it holds the well behind the transport buttons; the
        // middle tile is 40 wide.
        recipes["Footer_BG_Left_png"] = { 520, 100, footerStrip (-1) };
        recipes["Footer_BG_Right_png"] = { 100, 100, footerStrip (1) };

        // Every transport glyph goes on a 78x78 circle at 72% glyph scale.
        const std::pair<const char*, Glyph> transport[] = {
            { "Footer_BTN_Info_", drawInfo },
            { "Footer_BTN_Previous_", barAndTriangle (true, false) },
            { "Footer_BTN_Forward_", doubleTriangle (true) },
            { "Footer_BTN_Frame_Next_", barAndTriangle (true, true) },
            { "Footer_BTN_Frame_Previous_", barAndTriangle (false, false) },
            { "Footer_BTN_Next_", barAndTriangle (false, true) },
            { "Footer_BTN_Rewind_", doubleTriangle (false) },
            { "Footer_BTN_Fullscreen_", drawFullscreen } };
        for (auto& [prefix, glyph] : transport)
            addButtonSet (recipes, prefix, 78, 78, [glyph = glyph] (State s) { return iconButton (Shape::circle, glyph, s, 0.72f); });
        // Play is a wider 98x78 pill whose on picture shows the pause glyph.
        addButtonSet (recipes, "Footer_BTN_Play_", 98, 78, [] (State s) { return iconButton (Shape::pill, drawPlay, s, 0.8f, drawPause); });

        // Background and indicator have the same size and groove, so the filled indicator overlays
        // the empty track exactly.
        recipes["Footer_FDR_Position_BG_png"] = { 742, 62, sliderTrack (false) };
        recipes["Footer_FDR_Position_IND_png"] = { 742, 62, sliderTrack (true) };
        recipes["Footer_FDR_Position_png"] = { 102, 62, positionThumb };
        recipes["Footer_FDR_Volume_BG_png"] = { 342, 42, sliderTrack (false) };
        recipes["Footer_FDR_Volume_png"] = { 54, 42, volumeThumb };
        // The speaker icons have no face; they are drawn on the transparent picture with a 2-pixel
        // inset.
        recipes["Footer_FDR_Volume_ICO_Loud_png"] = { 42, 42, [] (Graphics& g, int w, int h) {
            drawSpeaker (g, Rectangle<float> ((float) w, (float) h).reduced (2), Palette::textBright, true); } };
        recipes["Footer_FDR_Volume_ICO_Quiet_png"] = { 42, 42, [] (Graphics& g, int w, int h) {
            drawSpeaker (g, Rectangle<float> ((float) w, (float) h).reduced (2), Palette::textBright, false); } };

        const std::pair<const char*, Glyph> modes[] = {
            { "Library_MNU_ICO_Media_Hover_png", mediaIcon }, { "Library_MNU_ICO_Recent_Hover_png", recentIcon },
            { "Library_MNU_ICO_Albums_Hover_png", albumsIcon }, { "Library_MNU_ICO_Recorder_Hover_png", recorderIcon } };
        // Only hover pictures exist for the mode icons: light glyphs inset 12% on a transparent
        // background.
        for (auto& [name, glyph] : modes)
            recipes[name] = { 62, 62, [glyph = glyph] (Graphics& g, int w, int h) {
                glyph (g, Rectangle<float> ((float) w, (float) h).reduced (w * 0.12f), Palette::textBright); } };

        addButtonSet (recipes, "Mix_BTN_Enable_", 62, 42, [] (State s) { return iconButton (Shape::pill, drawPower, s, 0.78f); });
        // 82 wide and 101 × 82 = 8282 high, one cell per knob position.
        recipes["Mix_KNB_png"] = { 82, 8282, knobStrip };
        return recipes;
    }

    // The order of the program's resource name tables.
    const char* const orderedNames[] = {
        "AboutBG_png", "Checkbox_Off_png", "Checkbox_On_png", "Library_ICON_AlbumAsset_png", "Library_ICON_AudioAsset_png",
        "Library_ICON_VideoAsset_png", "Header_BG_Left_png", "Header_BG_Right_png", "Header_BG_png", "Header_BTN_Add_Hover_png",
        "Header_BTN_Add_Off_png", "Header_BTN_Add_On_png", "Header_BTN_Add_Disabled_png", "Header_BTN_Back_Hover_png",
        "Header_BTN_Back_Off_png", "Header_BTN_Back_On_png", "Header_BTN_Back_Disabled_png", "Header_BTN_Edit_Hover_png",
        "Header_BTN_Edit_Off_png", "Header_BTN_Edit_On_png", "Header_BTN_Edit_Disabled_png", "Header_BTN_Import_Hover_png",
        "Header_BTN_Import_Off_png", "Header_BTN_Import_On_png", "Header_BTN_Import_Disabled_png",
        "Header_BTN_Preferences_Hover_png", "Header_BTN_Preferences_Off_png", "Header_BTN_Preferences_On_png",
        "Header_BTN_Preferences_Disabled_png", "Edit_BTN_Cancel_Disabled_png", "Edit_BTN_Cancel_Hover_png",
        "Edit_BTN_Cancel_Off_png", "Edit_BTN_Cancel_On_png", "Edit_BTN_Fx_Disabled_png", "Edit_BTN_Fx_Hover_png",
        "Edit_BTN_Fx_Off_png", "Edit_BTN_Fx_On_png", "Edit_BTN_Mix_Disabled_png", "Edit_BTN_Mix_Hover_png",
        "Edit_BTN_Mix_Off_png", "Edit_BTN_Mix_On_png", "Edit_BTN_Save_Disabled_png", "Edit_BTN_Save_Hover_png",
        "Edit_BTN_Save_Off_png", "Edit_BTN_Save_On_png", "Edit_BTN_Snapshot_Disabled_png", "Edit_BTN_Snapshot_Hover_png",
        "Edit_BTN_Snapshot_Off_png", "Edit_BTN_Snapshot_On_png", "Edit_BTN_Trim_Disabled_png", "Edit_BTN_Trim_Hover_png",
        "Edit_BTN_Trim_Off_png", "Edit_BTN_Trim_On_png", "Edit_ICON_Audio_png", "Footer_BG_Left_png", "Footer_BG_Right_png",
        "Footer_BG_png", "Footer_BTN_Fullscreen_Hover_png", "Footer_BTN_Fullscreen_Off_png", "Footer_BTN_Fullscreen_On_png",
        "Footer_BTN_Fullscreen_Disabled_png", "Footer_BTN_Info_Hover_png", "Footer_BTN_Info_Off_png",
        "Footer_BTN_Info_On_png", "Footer_BTN_Info_Disabled_png", "Footer_BTN_Next_Hover_png", "Footer_BTN_Next_Off_png",
        "Footer_BTN_Next_On_png", "Footer_BTN_Next_Disabled_png", "Footer_BTN_Frame_Next_Disabled_png",
        "Footer_BTN_Frame_Next_Hover_png", "Footer_BTN_Frame_Next_Off_png", "Footer_BTN_Frame_Next_On_png",
        "Footer_BTN_Frame_Previous_Disabled_png", "Footer_BTN_Frame_Previous_Hover_png",
        "Footer_BTN_Frame_Previous_Off_png", "Footer_BTN_Frame_Previous_On_png", "Footer_BTN_Play_Hover_png",
        "Footer_BTN_Play_Off_png", "Footer_BTN_Play_On_png", "Footer_BTN_Play_Disabled_png",
        "Footer_BTN_Previous_Hover_png", "Footer_BTN_Previous_Off_png", "Footer_BTN_Previous_On_png",
        "Footer_BTN_Previous_Disabled_png", "Footer_BTN_Rewind_Hover_png", "Footer_BTN_Rewind_Off_png",
        "Footer_BTN_Rewind_On_png", "Footer_BTN_Rewind_Disabled_png", "Footer_BTN_Forward_Hover_png",
        "Footer_BTN_Forward_Off_png", "Footer_BTN_Forward_On_png", "Footer_BTN_Forward_Disabled_png",
        "Footer_FDR_Position_BG_png", "Footer_FDR_Position_IND_png", "Footer_FDR_Position_png",
        "Footer_FDR_Volume_BG_png", "Footer_FDR_Volume_ICO_Loud_png", "Footer_FDR_Volume_ICO_Quiet_png",
        "Footer_FDR_Volume_png", "Library_MNU_ICO_Albums_Hover_png", "Library_MNU_ICO_Media_Hover_png",
        "Library_MNU_ICO_Recent_Hover_png", "Library_MNU_ICO_Recorder_Hover_png", "Mix_BTN_Enable_Disabled_png",
        "Mix_BTN_Enable_Hover_png", "Mix_BTN_Enable_Off_png", "Mix_BTN_Enable_On_png", "Mix_KNB_png",
        "Trim_BTN_SetEnd_Disabled_png", "Trim_BTN_SetEnd_Hover_png", "Trim_BTN_SetEnd_Off_png", "Trim_BTN_SetEnd_On_png",
        "Trim_BTN_SetStart_Disabled_png", "Trim_BTN_SetStart_Hover_png", "Trim_BTN_SetStart_Off_png",
        "Trim_BTN_SetStart_On_png" };

    // "Header_BTN_Back_Off_png" is stored as "Header BTN Back Off.png".
    String fileNameFor (const String& arrayName)
    {
        // Drops the trailing "_png", which every recipe key carries, and turns each remaining
        // underscore into a space.
        return arrayName.dropLastCharacters (4).replaceCharacter ('_', ' ') + ".png";
    }

    bool writePicture (const File& file, const Recipe& recipe)
    {
        // The image starts cleared to transparent, so whatever a painter leaves unfilled stays
        // see-through in the PNG.
        Image image (Image::ARGB, recipe.width, recipe.height, true, SoftwareImageType());
        {
            // The Graphics context is closed by its scope before the image is encoded, so all
            // drawing is finished first.
            Graphics g (image);
            recipe.paint (g, recipe.width, recipe.height);
        }
        // FileOutputStream appends to an existing file, so the old picture is deleted first;
        // otherwise a rerun would add to the old file's contents.
        file.deleteFile();
        FileOutputStream out (file);
        // False if the file could not be opened or the PNG could not be written.
        return out.openedOk() && PNGImageFormat().writeImageToStream (image, out);
    }
}

int main (int argc, char** argv)
{
    // Without an output folder, prints usage and exits with 2; the other failures below exit with
    // 1.
    if (argc < 2)
    {
        std::cerr << "usage: corvela_imagegen <output folder> [font file]\n";
        return 2;
    }
    // A relative argument is resolved against the working directory; an absolute one is used as
    // given.
    const File folder (File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    // With no second argument a fixed font path is used.
    const File fontFile (argc > 2 ? argv[2] : "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");

    MemoryBlock fontData;
    // The typeface is assigned inside the condition, and only after the file loaded; either
    // failure stops before any picture is drawn.
    if (! fontFile.loadFileAsData (fontData) || (wordTypeface = Typeface::createSystemTypefaceFor (fontData.getData(), fontData.getSize())) == nullptr)
    {
        std::cerr << "cannot load font " << fontFile.getFullPathName() << "\n";
        return 1;
    }
    // An already existing folder is accepted; files already in it with the same names are
    // replaced.
    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    const auto recipes = buildRecipes();
    StringArray fileNames;
    // Writes in table order and stops at the first unknown name or write failure, leaving the
    // files already written in place.
    for (const char* name : orderedNames)
    {
        const auto found = recipes.find (name);
        if (found == recipes.end())
        {
            std::cerr << "no drawing for " << name << "\n";
            return 1;
        }
        const auto fileName = fileNameFor (name);
        if (! writePicture (folder.getChildFile (fileName), found->second))
        {
            std::cerr << "cannot write " << fileName << "\n";
            return 1;
        }
        fileNames.add (fileName);
    }
    // The loop catches table names with no drawing; comparing counts catches drawings that the
    // table never names.
    if ((size_t) fileNames.size() != recipes.size())
    {
        std::cerr << "drawings without a name in the table\n";
        return 1;
    }
    // One file name per line, in table order, ending with a newline.
    folder.getChildFile ("names.txt").replaceWithText (fileNames.joinIntoString ("\n") + "\n");
    std::cout << fileNames.size() << " pictures written to " << folder.getFullPathName() << "\n";
    return 0;
}
