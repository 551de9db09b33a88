// The user's hands: real X input (XTest, through xdotool) on the test's own display, at the
// place on the screen where an element of the page is shown. A click here is the whole
// sequence a person's click makes (pointer moves over the element, so it is hovered; button
// pressed, then released; focus follows), drags move through several points between press
// and release, and keys go to the window that has the focus, as the window manager gave it.
//
// Where an element is on the screen: its box in the page (CSS pixels) times the device pixel
// ratio, plus where the page's top-left corner is on the X screen. That corner is the web
// view's window plus the page's offset inside it (the window manager's frame left out):
// it is measured once per place and size of the window, by moving the pointer into the
// window and reading where the page saw it, on the screen and in the page.
import assert from 'node:assert/strict'
import { waitFor } from './fixture.js'
import { clientWindowByTitle } from './x11.js'

// Absolute position and size of an X window, as xwininfo tells them.
export async function windowGeometry(desktop, id) {
  const info = await desktop.run('xwininfo', ['-id', String(id)])
  assert.equal(info.code, 0, `xwininfo -id ${id}: ${info.err}`)
  const field = (name) => Number(info.out.match(new RegExp(`${name}:\\s+(-?\\d+)`))[1])
  return {
    x: field('Absolute upper-left X'),
    y: field('Absolute upper-left Y'),
    width: field('Width'),
    height: field('Height'),
    viewable: /Map State:\s+IsViewable/.test(info.out),
  }
}

// Page-side look-up of an element's box: scrolled into view first when it lies outside
// the viewport (as the user's wheel would bring it), then its centre, or a point given
// as fractions of its width and height, and what covers it there if it is not drawn on
// top. With `text` (or `textIncludes`), the index counts only the matches whose text is that
// (or holds that).
function boxInPage(selector, index, fx, fy, text, part) {
  let all = [...document.querySelectorAll(selector)]
  const shown = (n) => n.textContent.replace(/\s+/g, ' ').trim()
  if (text !== null) all = all.filter((n) => shown(n) === text)
  if (part !== null) all = all.filter((n) => shown(n).includes(part))
  const el = all[index]
  if (!el) return { missing: true }
  let r = el.getBoundingClientRect()
  if (r.bottom <= 0 || r.top >= innerHeight || r.right <= 0 || r.left >= innerWidth) {
    el.scrollIntoView({ block: 'center', inline: 'nearest' })
    r = el.getBoundingClientRect()
  }
  if (r.width === 0 || r.height === 0) return { hidden: true }
  const outside = (px, py) => px < 0 || py < 0 || px >= innerWidth || py >= innerHeight
  // The point at (fx, fy) of the box, or, where that lies out of the window, the middle of
  // the part that shows (a canvas does not scroll: the user aims at what they see).
  const aim = () => {
    const px = r.left + r.width * fx
    const py = r.top + r.height * fy
    if (!outside(px, py)) return [px, py]
    const left = Math.max(r.left, 0)
    const top = Math.max(r.top, 0)
    const right = Math.min(r.right, innerWidth - 1)
    const bottom = Math.min(r.bottom, innerHeight - 1)
    return right <= left || bottom <= top ? null : [(left + right) / 2, (top + bottom) / 2]
  }
  // Partly out of the window: brought in as the wheel would.
  if (outside(r.left + r.width * fx, r.top + r.height * fy)) {
    el.scrollIntoView({ block: 'nearest', inline: 'nearest' })
    r = el.getBoundingClientRect()
  }
  let point = aim()
  if (!point) return { hidden: true }
  let [x, y] = point
  let top = document.elementFromPoint(x, y)
  // Hidden under another part of the page, it may be scrolled out of a strip or a list
  // that clips it: brought into its view, as the user's wheel would.
  if (top && top !== el && !el.contains(top)) {
    el.scrollIntoView({ block: 'nearest', inline: 'nearest' })
    r = el.getBoundingClientRect()
    point = aim()
    if (!point) return { hidden: true }
    ;[x, y] = point
    top = document.elementFromPoint(x, y)
  }
  const describe = (n) =>
    n
      ? `<${n.tagName.toLowerCase()}${n.id ? `#${n.id}` : ''}${n.className && typeof n.className === 'string' ? `.${n.className.trim().split(/\s+/).join('.')}` : ''}>`
      : 'nothing'
  return {
    x,
    y,
    dpr: window.devicePixelRatio || 1,
    covering: top && top !== el && !el.contains(top) ? describe(top) : null,
  }
}

export function userInput(desktop, current, { windowTitle = 'Velto', windowId } = {}) {
  let calibrated = null

  const xdo = async (...args) => {
    const r = await desktop.run('xdotool', args.map(String))
    assert.equal(r.code, 0, `xdotool ${args.join(' ')}: ${r.err}`)
    return r.out
  }

  // The window found by its title is kept: looking it up asks every window for its name.
  let found = null
  const window = async () => {
    if (windowId) return typeof windowId === 'function' ? windowId() : windowId
    found ??= await waitFor(() => clientWindowByTitle(desktop, windowTitle), {
      what: `the window "${windowTitle}"`,
      timeout: 20000,
    })
    return found
  }

  // The screen point of the page's top-left corner, and the device pixel ratio.
  async function origin() {
    const id = await window()
    const g = await windowGeometry(desktop, id).catch((e) => {
      found = null
      throw e
    })
    const key = `${id} ${g.x} ${g.y} ${g.width} ${g.height}`
    if (calibrated?.key === key) return calibrated
    // A point near the window's bottom-right corner, away from most controls. Any motion
    // the page sees tells where its corner is: the event holds the pointer's place on the
    // screen and in the page.
    const probe = { x: g.x + g.width - 4, y: g.y + g.height - 4 }
    await current().execute(() => {
      window.__e2eProbe = null
      window.__e2eProbeListener ??= (e) =>
        (window.__e2eProbe = {
          sx: e.screenX,
          sy: e.screenY,
          cx: e.clientX,
          cy: e.clientY,
          dpr: window.devicePixelRatio || 1,
        })
      window.addEventListener('mousemove', window.__e2eProbeListener, true)
    })
    let seen
    try {
      // Two moves: the pointer may stand at one of the points already.
      await xdo('mousemove', probe.x - 1, probe.y - 1, 'mousemove', probe.x, probe.y)
      seen = await waitFor(() => current().execute(() => window.__e2eProbe), {
        what: 'the page to see the pointer at the probe point',
        timeout: 10000,
      })
    } finally {
      await current().execute(() => window.removeEventListener('mousemove', window.__e2eProbeListener, true))
    }
    // The page's own idea of the screen is taken when it agrees with where the pointer was
    // put (the last motion is at the probe or one pixel before it); else the probe's.
    const fromPage = { x: (seen.sx - seen.cx) * seen.dpr, y: (seen.sy - seen.cy) * seen.dpr }
    const fromProbe = { x: probe.x - seen.cx * seen.dpr, y: probe.y - seen.cy * seen.dpr }
    const agrees = Math.abs(fromPage.x - fromProbe.x) <= 2 && Math.abs(fromPage.y - fromProbe.y) <= 2
    calibrated = { key, id, ...(agrees ? fromPage : fromProbe), dpr: seen.dpr }
    return calibrated
  }

  // The screen point of an element (selector, index) at fractions (fx, fy) of its box.
  async function pointOf(
    selector,
    { index = 0, fx = 0.5, fy = 0.5, covered = false, text = null, textIncludes = null } = {},
  ) {
    const o = await origin()
    const b = await current().execute(boxInPage, selector, index, fx, fy, text, textIncludes)
    assert.ok(!b.missing, `nothing to reach at ${selector}${text ?? textIncludes ?? ''} (index ${index})`)
    assert.ok(!b.hidden, `${selector} (index ${index}) is not shown: it has no size on the screen`)
    if (!covered)
      assert.ok(!b.covering, `${selector} (index ${index}) is covered by ${b.covering} where it would be clicked`)
    return { x: Math.round(o.x + b.x * o.dpr), y: Math.round(o.y + b.y * o.dpr) }
  }

  // A target is a selector, { selector, index, fx, fy, text, covered }, or a screen point { x, y }.
  async function resolve(target) {
    if (typeof target === 'string') return pointOf(target)
    if (target.selector) return pointOf(target.selector, target)
    return target
  }

  // Moves the pointer there through a point one pixel off, so the page sees a motion
  // into the element (hover, pointerenter) even when the pointer was there already.
  // The X window found under the pointer is told in the same call, as a number.
  async function moveTo(target) {
    const p = await resolve(target)
    const out = await xdo('mousemove', p.x - 1, p.y - 1, 'mousemove', p.x, p.y, 'getmouselocation', '--shell')
    return { ...p, under: Number(out.match(/WINDOW=(\d+)/)?.[1]) || null }
  }

  // The window of the screen that holds the page's window: the pointer's look-up names the
  // top-level window there (the window manager's frame around a managed window).
  let topOf = null
  async function topLevel() {
    const own = Number(await window())
    if (topOf?.own === own) return topOf.top
    let at = own
    for (let depth = 0; depth < 8; depth++) {
      const tree = await desktop.run('xwininfo', ['-tree', '-id', String(at)])
      const line = tree.out.split('\n').find((l) => l.includes('Parent window id:')) ?? ''
      const parent = line.match(/0x[0-9a-f]+/)?.[0]
      if (!parent || line.includes('(the root window)')) break
      at = Number(parent)
    }
    topOf = { own, top: at }
    return at
  }

  async function withModifiers(modifiers, act) {
    for (const m of modifiers) await xdo('keydown', m)
    try {
      await act()
    } finally {
      for (const m of [...modifiers].reverse()) await xdo('keyup', m)
    }
  }

  async function click(target, { button = 1, shift = false, modifiers = [], count = 1 } = {}) {
    const mods = [...modifiers, ...(shift ? ['shift'] : [])]
    const first = await moveTo(target)
    let at = first
    // What the pointer's hover brings up, or a view still moving, may move the element:
    // the hand follows it until it stands still.
    if (typeof target === 'string' || target.selector) {
      let last = first
      let before = first
      at = await waitFor(
        async () => {
          const now = await resolve(target)
          const same = Math.abs(now.x - last.x) <= 1 && Math.abs(now.y - last.y) <= 1
          before = last
          last = now
          return same ? now : null
        },
        {
          what: 'the element to stand still under the pointer',
          timeout: 15000,
          interval: 120,
          detail: () => `it was last seen moving from ${before.x},${before.y} to ${last.x},${last.y}`,
        },
      )
    }
    // Another program's window, or another of Velto's, standing above the page there
    // takes the click: the page would see nothing of it.
    // A window the manager keeps (another program's, or Velto's overlay) counts; the
    // toolkit's own pop-ups (a tooltip) are left out.
    const under = first.under
    if (
      !(typeof target === 'object' && target.covered) &&
      under &&
      under !== Number(await window()) &&
      under !== (await topLevel())
    ) {
      const info = await desktop.run('xwininfo', ['-id', String(under)])
      if (!/Override Redirect State:\s+yes/.test(info.out)) {
        const name = info.out.match(/Window id: \S+ (.*)/)?.[1] ?? ''
        assert.fail(
          `${target.selector ?? JSON.stringify(target)} lies under the window ${name} (${under}) where it would be clicked`,
        )
      }
    }
    // The hand comes to the point and presses in one gesture: a macro that moves the
    // pointer meanwhile (one the user is stopping) does not take the click elsewhere.
    await withModifiers(mods, () => xdo('mousemove', at.x, at.y, 'click', '--repeat', count, '--delay', 80, button))
  }

  const doubleClick = (target, options = {}) => click(target, { ...options, count: 2 })
  const hover = moveTo

  // Press at `from`, move through `steps` points to `to`, release there. A target may be
  // an element or a point; `to` may also be { dx, dy } from the start point.
  async function drag(from, to, { steps = 8, button = 1 } = {}) {
    const a = await moveTo(from)
    const b =
      to.dx !== undefined || to.dy !== undefined ? { x: a.x + (to.dx ?? 0), y: a.y + (to.dy ?? 0) } : await resolve(to)
    const moves = []
    for (let i = 1; i <= steps; i++) {
      moves.push(
        'mousemove',
        Math.round(a.x + ((b.x - a.x) * i) / steps),
        Math.round(a.y + ((b.y - a.y) * i) / steps),
        'sleep',
        0.03,
      )
    }
    await xdo('mousedown', button, 'sleep', 0.05, ...moves, 'sleep', 0.05, 'mouseup', button)
  }

  // Keys go to the focused window; a window the user types into is the active one.
  async function focusWindow() {
    const id = await window()
    const active = (await desktop.run('xdotool', ['getactivewindow'])).out.trim()
    if (Number(active) !== Number(id)) await xdo('windowactivate', '--sync', id)
  }

  // Presses key combinations in xdotool's names ("ctrl+s", "Escape", "Return").
  async function key(...combos) {
    await focusWindow()
    await xdo('key', '--clearmodifiers', '--delay', 40, ...combos)
  }

  async function type(text) {
    await focusWindow()
    await xdo('type', '--delay', 25, '--', text)
  }

  // Clicks a field, selects what it holds and types the new text over it.
  async function fill(target, text) {
    await click(target)
    await key('ctrl+a')
    if (text === '') await key('BackSpace')
    else await type(text)
  }

  return { origin, pointOf, moveTo, hover, click, doubleClick, drag, key, type, fill, xdo, window }
}
