#!/usr/bin/env python3
"""Makes the title menu's form: resources/zoUI/DemoLogin/DemoLogin.json (a UI-editor layout
file, version 1.0.0.0, read by the 0300 property reader) and the images it names.

The menu shows the form scaled 1.5 and centred in the 900 x 640 window. The form is 380 x 248
points (570 x 372 pixels on screen):

    DemoLogin           Panel, the card: panel_background.png
      caption           Label "Start a new world"
      hint              Label asking for the number of agents
      entry (tag 99)    Panel without a background, holding what the menu looks up:
        countBox        ImageView behind the text field: field_background.png
        count (tag 97)  TextField, placeholder "Number of agents", at most 4 digits
        start (tag 98)  Button "Start": start_normal.png, start_pressed.png, start_disabled.png

The card's image is drawn at one pixel per point, like any background. Everything that has to
be sharp (the texts, the text field's box and the button) is made for the screen instead: its
images have 1.5 pixels per point and its fonts 1.5 times the size, and the widget is scaled by
2/3, so the menu's 1.5 shows them at one texel per pixel. Positions are even numbers of points
so that they fall on whole pixels once scaled.

    python3 tools/gen/make_demo_login.py               # writes resources/zoUI/DemoLogin/
    python3 tools/gen/make_demo_login.py --out DIR     # somewhere else

Python 3 standard library only; the output is the same on every run.
"""

import argparse
import json
import math
import os

from make_app_images import clamp, coverage, mix, render, write_png

SCREEN = 1.5  # the menu's scale: pixels on screen per point of the form
FORM_WIDTH, FORM_HEIGHT = 380, 248  # points; 0.75 x 248 is whole, so the form sits on pixels
ENTRY_HEIGHT = 164  # points: the lower part of the card, below the separator
FONT = "Arial"  # found through fontconfig (Liberation Sans where Arial is not installed)

# Points of the form, in the form's own space (origin bottom left).
CAPTION_Y = 212
HINT_Y = 184
FIELD_Y = 116
BUTTON_Y = 46
FIELD_SIZE = (260, 46)
BUTTON_SIZE = (180, 48)

# Colours, 0..1.
CARD_TOP, CARD_BOTTOM = (0.16, 0.25, 0.43), (0.08, 0.12, 0.24)
CARD_EDGE = (0.45, 0.62, 0.88)
SEPARATOR = (0.38, 0.52, 0.78)
FIELD_FILL, FIELD_SHADOW, FIELD_EDGE = (0.05, 0.08, 0.16), (0.01, 0.02, 0.06), (0.45, 0.62, 0.88)
BUTTON_LOOKS = {
    # top, bottom, edge, highlight strength
    "normal": ((1.0, 0.80, 0.42), (0.96, 0.60, 0.20), (0.74, 0.42, 0.10), 0.35),
    "pressed": ((0.86, 0.56, 0.20), (0.78, 0.44, 0.12), (0.60, 0.32, 0.06), 0.0),
    "disabled": ((0.56, 0.61, 0.69), (0.46, 0.51, 0.59), (0.36, 0.40, 0.48), 0.15),
}
CAPTION_COLOR = (255, 255, 255)
HINT_COLOR = (178, 198, 230)
# The typed digits. The text field draws its placeholder in its own grey, tinted by this
# colour as well, so the box is dark and the digits white: both read well on it.
COUNT_COLOR = (255, 255, 255)
TITLE_COLOR = (26, 32, 50)


def rounded_rect_distance(x, y, width, height, inset, radius):
    """Signed distance (pixels) to a rectangle with round corners inside a width x height
    image, inset pixels from its edges; negative inside."""
    half_w, half_h = width / 2.0 - inset, height / 2.0 - inset
    qx = abs(x - width / 2.0) - (half_w - radius)
    qy = abs(y - height / 2.0) - (half_h - radius)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    inside = min(max(qx, qy), 0.0)
    return outside + inside - radius


def card_image():
    width, height = FORM_WIDTH, FORM_HEIGHT
    radius = 16.0
    separator_y = FORM_HEIGHT - ENTRY_HEIGHT  # from the top

    def shade(x, y):
        d = rounded_rect_distance(x, y, width, height, 0.5, radius)
        alpha = coverage(d)
        if alpha <= 0:
            return (0, 0, 0, 0)
        color = mix(CARD_TOP, CARD_BOTTOM, clamp(y / height))
        # A soft light along the top, and a thin bright edge all round.
        color = mix(color, CARD_EDGE, 0.18 * clamp(1.0 - y / 40.0))
        color = mix(color, CARD_EDGE, 0.75 * coverage(abs(d + 1.0) - 0.6))
        # The separator between the caption and the entry, fading out towards its ends.
        if abs(y - separator_y) < 2:
            fade = clamp(1.0 - abs(x - width / 2.0) / (width / 2.0 - 36.0))
            color = mix(color, SEPARATOR, 0.55 * fade * coverage(abs(y - separator_y) - 0.5))
        return color + (alpha,)

    return width, height, render(width, height, shade)


def field_image():
    width, height = round(FIELD_SIZE[0] * SCREEN), round(FIELD_SIZE[1] * SCREEN)
    radius = 12.0

    def shade(x, y):
        d = rounded_rect_distance(x, y, width, height, 0.5, radius)
        alpha = coverage(d)
        if alpha <= 0:
            return (0, 0, 0, 0)
        # A shadow just inside the top edge makes it read as a well.
        color = mix(FIELD_FILL, FIELD_SHADOW, 0.8 * clamp(1.0 - (y - 2.0) / 10.0))
        color = mix(color, FIELD_EDGE, coverage(abs(d + 1.5) - 1.0))
        return color + (alpha,)

    return width, height, render(width, height, shade)


def button_image(look):
    width, height = round(BUTTON_SIZE[0] * SCREEN), round(BUTTON_SIZE[1] * SCREEN)
    radius = 20.0
    top, bottom, edge, highlight = BUTTON_LOOKS[look]

    def shade(x, y):
        d = rounded_rect_distance(x, y, width, height, 0.5, radius)
        alpha = coverage(d)
        if alpha <= 0:
            return (0, 0, 0, 0)
        color = mix(top, bottom, clamp(y / height))
        # A gloss on the upper half, none while pressed.
        color = mix(color, (1.0, 1.0, 1.0), highlight * clamp(1.0 - y / (height * 0.5)) * coverage(d + 4.0, 2.0))
        color = mix(color, edge, coverage(abs(d + 1.25) - 0.9))
        return color + (alpha,)

    return width, height, render(width, height, shade)


def resource(path):
    return {"resourceType": 0, "path": path}


def widget(classname, options, children=()):
    return {"classname": classname, "options": options, "children": list(children)}


def common(name, tag, x, y, width, height, **more):
    """The keys every widget of the form has; more adds or overrides."""
    options = {
        "name": name,
        "tag": tag,
        "actiontag": tag,
        "x": x,
        "y": y,
        "width": width,
        "height": height,
        "ignoreSize": True,
        "sizeType": 0,
        "positionType": 0,
        "touchAble": False,
        "visible": True,
        "ZOrder": 0,
        "opacity": 255,
        "colorR": 255,
        "colorG": 255,
        "colorB": 255,
        "anchorPointX": 0.5,
        "anchorPointY": 0.5,
    }
    options.update(more)
    return options


def for_screen(options):
    """Drawn at 1.5 pixels per point, shown at 2/3: one texel per pixel once the menu scales."""
    options["scaleX"] = options["scaleY"] = 1.0 / SCREEN
    return options


def panel(name, tag, width, height, background=None):
    options = common(name, tag, 0, 0, width, height, ignoreSize=False, anchorPointX=0.0, anchorPointY=0.0,
                     clipAble=False, backGroundScale9Enable=False, colorType=0, bgColorOpacity=255,
                     bgColorR=255, bgColorG=255, bgColorB=255, layoutType=0)
    if background:
        options["backGroundImageData"] = resource(background)
    return options


def label(name, text, y, size, color):
    r, g, b = color
    return for_screen(common(name, 0, FORM_WIDTH // 2, y, 0, 0, text=text, fontName=FONT,
                             fontSize=round(size * SCREEN), touchScaleEnable=False, hAlignment=1,
                             vAlignment=1, colorR=r, colorG=g, colorB=b))


def form_document(images):
    field_w, field_h = images["field_background.png"][:2]
    button_w, button_h = images["start_normal.png"][:2]
    r, g, b = COUNT_COLOR
    tr, tg, tb = TITLE_COLOR
    count_box = widget("ImageView", for_screen(common(
        "countBox", 96, FORM_WIDTH // 2, FIELD_Y, field_w, field_h, fileNameData=resource("field_background.png"),
        scale9Enable=False)))
    count = widget("TextField", for_screen(common(
        "count", 97, FORM_WIDTH // 2, FIELD_Y, 0, 0, touchAble=True, placeHolder="Number of agents", text="",
        fontName=FONT, fontSize=round(20 * SCREEN), maxLengthEnable=True, maxLength=4, passwordEnable=False,
        colorR=r, colorG=g, colorB=b)))
    start = widget("Button", for_screen(common(
        "start", 98, FORM_WIDTH // 2, BUTTON_Y, button_w, button_h, touchAble=True, scale9Enable=False,
        normalData=resource("start_normal.png"), pressedData=resource("start_pressed.png"),
        disabledData=resource("start_disabled.png"), text="Start", fontName=FONT,
        fontSize=round(22 * SCREEN), textColorR=tr, textColorG=tg, textColorB=tb)))
    entry = widget("Panel", panel("entry", 99, FORM_WIDTH, ENTRY_HEIGHT), [count_box, count, start])
    root = widget("Panel", panel("DemoLogin", 1, FORM_WIDTH, FORM_HEIGHT, "panel_background.png"), [
        widget("Label", label("caption", "Start a new world", CAPTION_Y, 24, CAPTION_COLOR)),
        widget("Label", label("hint", "How many agents shall drift through it?", HINT_Y, 13.5, HINT_COLOR)),
        entry,
    ])
    return {
        "version": "1.0.0.0",
        "designWidth": FORM_WIDTH,
        "designHeight": FORM_HEIGHT,
        "textures": [],
        "widgetTree": root,
        "animation": {"actionlist": []},
    }


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(here, "..", "..", "resources", "zoUI", "DemoLogin"),
                        help="directory for the form and its images (default: resources/zoUI/DemoLogin/)")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    images = {
        "panel_background.png": card_image(),
        "field_background.png": field_image(),
        "start_normal.png": button_image("normal"),
        "start_pressed.png": button_image("pressed"),
        "start_disabled.png": button_image("disabled"),
    }
    for name, (width, height, pixels) in images.items():
        path = os.path.join(args.out, name)
        write_png(path, width, height, pixels)
        print("wrote %s (%d x %d)" % (os.path.normpath(path), width, height))
    path = os.path.join(args.out, "DemoLogin.json")
    with open(path, "w", encoding="utf-8") as out:
        json.dump(form_document(images), out, indent=2)
        out.write("\n")
    print("wrote %s" % os.path.normpath(path))


if __name__ == "__main__":
    main()
