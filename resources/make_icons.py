#!/usr/bin/env python3
"""Draws the console's icons as small SVG files and writes icons.qrc.

Every icon is a 32x32 picture in one style: a main object (terminal, person, records, clock ...)
drawn with a soft gradient and a dark outline, plus an optional round badge at the lower right
(add, edit, delete, download, upload ...). Run it again after changing a picture:
    python3 resources/make_icons.py
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "icons")

OUTLINE = "#2b3a55"


def grad(gid, top, bottom):
    return (f'<linearGradient id="{gid}" x1="0" y1="0" x2="0" y2="1">'
            f'<stop offset="0" stop-color="{top}"/><stop offset="1" stop-color="{bottom}"/>'
            f'</linearGradient>')


# ---- main objects -------------------------------------------------------------------------

def terminal():
    return (grad("tg", "#eef3fa", "#b8c7dc") + grad("ts", "#5fa8e8", "#1f5fa8"),
            f'<rect x="4.5" y="2" width="21" height="28" rx="3" fill="url(#tg)" stroke="{OUTLINE}"/>'
            f'<rect x="7.5" y="5" width="15" height="9" rx="1" fill="url(#ts)" stroke="{OUTLINE}" stroke-width="0.6"/>'
            # fingerprint window
            f'<circle cx="15" cy="22" r="4.2" fill="#d9e2ee" stroke="{OUTLINE}" stroke-width="0.7"/>'
            f'<path d="M12.8 22a2.2 2.2 0 0 1 4.4 0M13.9 23.6v-1.6a1.1 1.1 0 0 1 2.2 0v2" fill="none" stroke="#6b7c95" stroke-width="0.7"/>'
            f'<rect x="10" y="15.5" width="2" height="1.4" fill="#6b7c95"/><rect x="14" y="15.5" width="2" height="1.4" fill="#6b7c95"/>'
            f'<rect x="18" y="15.5" width="2" height="1.4" fill="#6b7c95"/>')


def person(dx=0, dy=0, top="#ffd08a", bottom="#e79b2e", gid="pg"):
    return (grad(gid, top, bottom) + grad(gid + "b", "#7fb2ef", "#2f6db8"),
            f'<g transform="translate({dx} {dy})">'
            f'<path d="M5 29c0-6.5 4.5-10 11-10s11 3.5 11 10z" fill="url(#{gid}b)" stroke="{OUTLINE}"/>'
            f'<circle cx="16" cy="11" r="6.5" fill="url(#{gid})" stroke="{OUTLINE}"/>'
            f'</g>')


def people():
    d1, b1 = person(-4, -1, "#ffe2a8", "#e9b04a", "pa")
    d2, b2 = person(4, 1, "#ffd08a", "#e79b2e", "pb")
    return d1 + d2, f'<g transform="scale(0.92) translate(1 1)">{b1}{b2}</g>'


def records(stack=False):
    defs = grad("rg", "#ffffff", "#dfe6f0")
    body = ""
    if stack:
        body += f'<rect x="8" y="2" width="19" height="24" rx="1.5" fill="#cfd9e6" stroke="{OUTLINE}"/>'
    x = 4 if stack else 6
    body += (f'<rect x="{x}" y="{5 if stack else 3}" width="19" height="{24 if stack else 26}" rx="1.5" '
             f'fill="url(#rg)" stroke="{OUTLINE}"/>')
    y0 = 10 if stack else 8
    for i in range(5):
        body += f'<rect x="{x + 3}" y="{y0 + i * 3.6:.1f}" width="{13 - (i % 2) * 4}" height="1.5" fill="#7d8ea8"/>'
    return defs, body


def clock():
    return (grad("cg", "#ffffff", "#d6e0ee"),
            f'<circle cx="15" cy="15" r="12" fill="url(#cg)" stroke="{OUTLINE}" stroke-width="1.2"/>'
            f'<circle cx="15" cy="15" r="10" fill="none" stroke="#9fb0c8" stroke-width="0.6"/>'
            f'<path d="M15 7.5V15l5 3" fill="none" stroke="{OUTLINE}" stroke-width="1.8" stroke-linecap="round"/>'
            f'<circle cx="15" cy="15" r="1.3" fill="#c62828"/>')


def bell():
    return (grad("bg", "#ffe27a", "#e0a000"),
            f'<path d="M16 3.5c-5 0-8 4-8 9v6l-3 4h22l-3-4v-6c0-5-3-9-8-9z" fill="url(#bg)" stroke="{OUTLINE}"/>'
            f'<circle cx="16" cy="25.5" r="3" fill="#c98b00" stroke="{OUTLINE}"/>'
            f'<path d="M11 12c0-3 2-5 4-5.5" fill="none" stroke="#fff6c8" stroke-width="1.4" stroke-linecap="round"/>')


def calendar():
    defs = grad("kg", "#ffffff", "#dfe6f0") + grad("kh", "#ef6b6b", "#b82020")
    body = (f'<rect x="3" y="5" width="24" height="23" rx="2" fill="url(#kg)" stroke="{OUTLINE}"/>'
            f'<path d="M3 7a2 2 0 0 1 2-2h20a2 2 0 0 1 2 2v4H3z" fill="url(#kh)" stroke="{OUTLINE}"/>'
            f'<rect x="8" y="2.5" width="2" height="5" rx="1" fill="{OUTLINE}"/>'
            f'<rect x="20" y="2.5" width="2" height="5" rx="1" fill="{OUTLINE}"/>')
    for r in range(3):
        for c in range(4):
            body += f'<rect x="{6 + c * 5}" y="{14 + r * 4.5}" width="3" height="2.6" fill="#8597b0"/>'
    return defs, body


def gear():
    import math
    pts = []
    for i in range(16):
        a = math.pi * 2 * i / 16
        r = 13 if i % 2 == 0 else 10
        # widen the teeth a little
        for da in (-0.12, 0.12):
            pts.append((16 + r * math.cos(a + da), 16 + r * math.sin(a + da)))
    path = "M" + " L".join(f"{x:.2f} {y:.2f}" for x, y in pts) + "z"
    return (grad("gg", "#c9d3e0", "#6f8098"),
            f'<path d="{path}" fill="url(#gg)" stroke="{OUTLINE}" stroke-linejoin="round"/>'
            f'<circle cx="16" cy="16" r="4.5" fill="#ffffff" stroke="{OUTLINE}"/>')


def fingerprint():
    defs = grad("fg", "#f3f7fc", "#cdd9ea")
    body = f'<rect x="4" y="3" width="22" height="26" rx="11" fill="url(#fg)" stroke="{OUTLINE}"/>'
    for i, r in enumerate((2.5, 5, 7.5, 10)):
        body += (f'<path d="M{15 - r:.1f} {19 + i * 0.6:.1f}v-3a{r} {r} 0 0 1 {2 * r:.1f} 0v{3 + i:.1f}" '
                 f'fill="none" stroke="#3a6fb0" stroke-width="1.3" stroke-linecap="round"/>')
    return defs, body


def key(dx=0, dy=0, gid="yg"):
    return (grad(gid, "#ffe27a", "#d49b00"),
            f'<g transform="translate({dx} {dy})">'
            f'<circle cx="10" cy="11" r="6.5" fill="url(#{gid})" stroke="{OUTLINE}"/>'
            f'<circle cx="8.5" cy="9.5" r="1.8" fill="#ffffff" stroke="{OUTLINE}" stroke-width="0.7"/>'
            f'<path d="M14.5 15.5L26 27l-2.5 2.5-2-2-2 2-2-2 2-2-5-5" fill="url(#{gid})" stroke="{OUTLINE}" stroke-linejoin="round"/>'
            f'</g>')


def two_keys():
    d1, b1 = key(-3, -1, "ya")
    d2, b2 = key(4, 1, "yb")
    return d1 + d2, b1 + b2


def database():
    return (grad("dg", "#9cc8f5", "#2d6fb5"),
            f'<path d="M5 7v18c0 2.5 5 4.5 11 4.5s11-2 11-4.5V7" fill="url(#dg)" stroke="{OUTLINE}"/>'
            f'<ellipse cx="16" cy="7" rx="11" ry="4.5" fill="#cfe4fa" stroke="{OUTLINE}"/>'
            f'<path d="M5 13c0 2.5 5 4.5 11 4.5s11-2 11-4.5M5 19c0 2.5 5 4.5 11 4.5s11-2 11-4.5" fill="none" stroke="#dcebfb" stroke-width="0.9"/>')


def lock():
    return (grad("lg", "#ffe27a", "#d49b00"),
            f'<path d="M9 14v-4a7 7 0 0 1 14 0v4" fill="none" stroke="{OUTLINE}" stroke-width="3.2"/>'
            f'<path d="M9 14v-4a7 7 0 0 1 14 0v4" fill="none" stroke="#c3ccd8" stroke-width="1.6"/>'
            f'<rect x="5" y="14" width="22" height="15" rx="2" fill="url(#lg)" stroke="{OUTLINE}"/>'
            f'<circle cx="16" cy="20" r="2" fill="{OUTLINE}"/><rect x="15.2" y="20" width="1.6" height="5" fill="{OUTLINE}"/>')


def door():
    return (grad("og", "#c98a4a", "#8a5522"),
            f'<rect x="5" y="3" width="15" height="26" fill="#e7edf5" stroke="{OUTLINE}"/>'
            f'<path d="M5 3l10 3v26l-10-3z" fill="url(#og)" stroke="{OUTLINE}" stroke-linejoin="round"/>'
            f'<circle cx="12.5" cy="17" r="1.1" fill="#ffe27a"/>'
            f'<path d="M19 16h10m-4-4l4 4-4 4" fill="none" stroke="#c62828" stroke-width="2.4" stroke-linecap="round" stroke-linejoin="round"/>')


def checklist():
    defs = grad("cl", "#ffffff", "#dfe6f0")
    body = f'<rect x="5" y="3" width="22" height="26" rx="1.5" fill="url(#cl)" stroke="{OUTLINE}"/>'
    for i in range(4):
        y = 8 + i * 5.5
        body += (f'<path d="M8 {y}l1.6 1.6 3-3.2" fill="none" stroke="#2e9d3a" stroke-width="1.5" stroke-linecap="round"/>'
                 f'<rect x="14" y="{y - 1}" width="10" height="1.6" fill="#7d8ea8"/>')
    return defs, body


def align(top):
    body = f'<rect x="3" y="3" width="26" height="26" rx="2" fill="#ffffff" stroke="{OUTLINE}"/>'
    if top:
        body += (f'<rect x="5" y="5" width="22" height="8" fill="#5fa8e8" stroke="{OUTLINE}" stroke-width="0.6"/>'
                 f'<path d="M16 26v-9m-3.5 3.5L16 17l3.5 3.5" fill="none" stroke="#2e9d3a" stroke-width="2" '
                 f'stroke-linecap="round" stroke-linejoin="round"/>')
    else:
        body += (f'<rect x="5" y="5" width="8" height="22" fill="#5fa8e8" stroke="{OUTLINE}" stroke-width="0.6"/>'
                 f'<path d="M26 16h-9m3.5-3.5L17 16l3.5 3.5" fill="none" stroke="#2e9d3a" stroke-width="2" '
                 f'stroke-linecap="round" stroke-linejoin="round"/>')
    return "", body


def monitor():
    return (grad("mg", "#5fa8e8", "#1f5fa8"),
            f'<rect x="3" y="4" width="26" height="18" rx="2" fill="#dfe6f0" stroke="{OUTLINE}"/>'
            f'<rect x="5" y="6" width="22" height="14" fill="url(#mg)"/>'
            f'<path d="M7 16l4-4 3 3 4-5 4 6" fill="none" stroke="#ffffff" stroke-width="1.4" stroke-linejoin="round"/>'
            f'<path d="M12 22h8l1 5H11z" fill="#b8c7dc" stroke="{OUTLINE}"/>'
            f'<rect x="8" y="27" width="16" height="2" rx="1" fill="{OUTLINE}"/>')


def logo():
    return (grad("ag", "#6fb6ff", "#1b5cb0"),
            f'<circle cx="16" cy="16" r="14" fill="url(#ag)" stroke="#123f7a"/>'
            + "".join(
                f'<path d="M{16 - r:.1f} {20 + i * 0.5:.1f}v-3a{r} {r} 0 0 1 {2 * r:.1f} 0v{3 + i:.1f}" '
                f'fill="none" stroke="#ffffff" stroke-width="1.5" stroke-linecap="round"/>'
                for i, r in enumerate((2.5, 5.2, 8))))


def swatch(color, gid):
    return (grad(gid, "#ffffff", color),
            f'<circle cx="16" cy="16" r="12" fill="url(#{gid})" stroke="{OUTLINE}"/>'
            f'<circle cx="16" cy="16" r="12" fill="{color}" opacity="0.55"/>')


def stop_sign():
    import math
    pts = [(16 + 13 * math.cos(math.pi / 8 + i * math.pi / 4), 16 + 13 * math.sin(math.pi / 8 + i * math.pi / 4))
           for i in range(8)]
    path = "M" + " L".join(f"{x:.2f} {y:.2f}" for x, y in pts) + "z"
    return (grad("sg", "#ff7a7a", "#c01818"),
            f'<path d="{path}" fill="url(#sg)" stroke="#7a0c0c"/>'
            f'<rect x="9" y="14" width="14" height="4" rx="1" fill="#ffffff"/>')


# ---- badges (lower right) -----------------------------------------------------------------

def badge(kind):
    colors = {"add": "#2e9d3a", "edit": "#e08a00", "del": "#d32f2f", "down": "#2e9d3a",
              "up": "#1f6fc8", "sync": "#1f6fc8", "reset": "#d32f2f", "gear": "#59677d",
              "find": "#1f6fc8", "play": "#2e9d3a", "stop": "#d32f2f", "right": "#1f6fc8",
              "copy": "#1f6fc8", "new": "#e08a00", "ok": "#2e9d3a", "bad": "#d32f2f"}
    c = colors[kind]
    s = f'<circle cx="24" cy="24" r="7.2" fill="{c}" stroke="#ffffff" stroke-width="1.4"/>'
    w = 'fill="none" stroke="#ffffff" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"'
    glyph = {
        "add": f'<path d="M24 20v8M20 24h8" {w}/>',
        "edit": f'<path d="M21 27l1-3 5-5 2 2-5 5z" fill="#ffffff"/>',
        "del": f'<path d="M21 21l6 6M27 21l-6 6" {w}/>',
        "down": f'<path d="M24 19.5v8.5M20.5 24.5l3.5 3.5 3.5-3.5" {w}/>',
        "up": f'<path d="M24 28.5V20M20.5 23.5l3.5-3.5 3.5 3.5" {w}/>',
        "sync": f'<path d="M20.5 23a3.6 3.6 0 0 1 6.4-1.8M27.5 25a3.6 3.6 0 0 1-6.4 1.8" {w}/>'
                f'<path d="M27.4 19.6v2.2h-2.2M20.6 28.4v-2.2h2.2" {w}/>',
        "reset": f'<path d="M27.2 24a3.2 3.2 0 1 1-1-2.3" {w}/><path d="M26.8 19.8v2.4h-2.4" {w}/>',
        "gear": f'<circle cx="24" cy="24" r="2.6" {w}/><path d="M24 19.5v1.5M24 27v1.5M19.5 24H21M27 24h1.5" {w}/>',
        "find": f'<circle cx="23" cy="23" r="2.8" {w}/><path d="M25 25l2.5 2.5" {w}/>',
        "play": '<path d="M22 20.5v7l6-3.5z" fill="#ffffff"/>',
        "stop": '<rect x="21" y="21" width="6" height="6" fill="#ffffff"/>',
        "right": f'<path d="M19.5 24h8.5M24.5 20.5l3.5 3.5-3.5 3.5" {w}/>',
        "copy": '<rect x="20" y="20" width="5" height="6" fill="none" stroke="#ffffff" stroke-width="1.3"/>'
                '<rect x="23" y="22.5" width="5" height="6" fill="#ffffff"/>',
        "new": '<path d="M24 19.5l1.3 3 3.2.3-2.4 2.1.7 3.1-2.8-1.7-2.8 1.7.7-3.1-2.4-2.1 3.2-.3z" fill="#ffffff"/>',
        "ok": f'<path d="M20.5 24l2.5 2.5 4.5-5" {w}/>',
        "bad": f'<path d="M24 20v5" {w}/><circle cx="24" cy="28" r="1" fill="#ffffff"/>',
    }[kind]
    return s + glyph


def svg(main, badge_kind=None):
    defs, body = main
    extra = badge(badge_kind) if badge_kind else ""
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">'
            f'<defs>{defs}</defs>{body}{extra}</svg>\n')


ICONS = {
    # terminal management
    "S_AddC": (terminal, "add"), "S_ModifyC": (terminal, "edit"), "S_DelC": (terminal, "del"),
    "S_SyncTime": (clock, "sync"), "S_Init": (terminal, "reset"), "S_Set": (terminal, "gear"),
    "S_SetRing": (bell, None), "S_SetGroup": (calendar, None),
    "S_ReadNewRec": (records, "new"), "S_ReadRec": (lambda: records(True), "down"),
    "S_DelRec": (records, "del"), "S_Backup": (person, "down"), "S_Restore": (person, "up"),
    # live monitoring
    "S_Start": (monitor, "play"), "S_End": (monitor, "stop"),
    # personnel
    "S_AddU": (person, "add"), "S_ModifyU": (person, "edit"), "S_DelU": (person, "del"),
    "S_Move": (people, "right"), "S_SetPower": (key, None), "S_Copypower": (two_keys, "copy"),
    "S_DownFP": (fingerprint, "down"), "S_UpFP": (fingerprint, "up"), "S_DelU2": (fingerprint, "del"),
    "S_SearchU": (person, "find"),
    # records
    "S_Search": (records, "find"), "S_Export": (records, "right"),
    # application menu
    "S_BaseSet": (gear, None), "S_State": (checklist, None), "S_AutoDown": (clock, "down"),
    "S_OP": (lock, None), "S_DB": (database, None), "S_Exit": (door, None),
    "AppMenu": (logo, None),
    # quick access: colour schemes
    "S_blue": (lambda: swatch("#4d8fe0", "wb"), None),
    "S_Black": (lambda: swatch("#2f2f2f", "wk"), None),
    "S_Silver": (lambda: swatch("#b8bcc4", "ws"), None),
    # status bar and terminal list
    "SP_Stop": (stop_sign, None),
    "TerminalOk": (terminal, "ok"), "TerminalBad": (terminal, "bad"),
    # terminal list menu
    "S_All": (checklist, "ok"), "S_Other": (checklist, "sync"), "S_Setlan": (terminal, "gear"),
    "S_UnitInfo": (terminal, "find"), "S_OpenDoor": (door, None), "S_Message": (records, "edit"),
    "S_ClearMG": (person, "reset"), "S_UP": (lambda: align(True), None),
    "S_Left": (lambda: align(False), None),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    names = sorted(ICONS)
    for name in names:
        make, b = ICONS[name]
        with open(os.path.join(OUT, name + ".svg"), "w", encoding="utf-8") as f:
            f.write(svg(make(), b))
    with open(os.path.join(HERE, "icons.qrc"), "w", encoding="utf-8") as f:
        f.write('<!DOCTYPE RCC>\n<RCC version="1.0">\n<qresource prefix="/">\n')
        for name in names:
            f.write(f'    <file>icons/{name}.svg</file>\n')
        f.write('</qresource>\n</RCC>\n')


if __name__ == "__main__":
    main()
