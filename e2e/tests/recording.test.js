// Recording through the real executable on the test's own desktop: the recording
// buttons of Home and of the library toolbar and the create dialog's record card lead
// through the countdown, the banner (or the panel over a chosen window), F9 and the save
// dialog to a macro that the library lists and that replays the same clicks and text.
// The input comes from xdotool (XTest), into a small GTK window of the test's own that
// writes down every click and key it receives. Screenshots go to /tmp/shots/.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { existsSync, readFileSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { Desktop, note, waitFor } from '../lib/fixture.js'
import { invoke, pageTools, screenshot, startReadyVelto } from '../lib/page.js'
import { editorTools } from '../lib/editor.js'
import { callOk } from '../lib/macros.js'
import { clientWindowByTitle } from '../lib/x11.js'

const TARGET_TITLE = 'Velto record target'
// Where the target window's inside sits on the screen, and its size.
const TARGET = { x: 40, y: 430, width: 420, height: 300 }

// A window beside Velto's own (so Velto never takes its clicks) with a text view that
// writes "click X Y BUTTON" in screen coordinates for every press and "insert TEXT" for
// every text it takes, typed or pasted.
const TARGET_PROGRAM = `
import sys, gi
gi.require_version('Gtk', '3.0')
from gi.repository import Gtk, Gdk
log_path, title, x, y, width, height = sys.argv[1], sys.argv[2], *map(int, sys.argv[3:7])
def write(line):
    with open(log_path, 'a') as log:
        log.write(line + '\\n')
w = Gtk.Window(title=title)
w.set_default_size(width, height)
w.move(x, y)
view = Gtk.TextView()
w.add(view)
def clicked(_widget, event):
    if event.type == Gdk.EventType.BUTTON_PRESS:
        write('click %d %d %d' % (round(event.x_root), round(event.y_root), event.button))
    return False
view.connect('button-press-event', clicked)
view.get_buffer().connect('insert-text', lambda _buffer, _where, text, _length: write('insert ' + text))
w.connect('destroy', Gtk.main_quit)
w.show_all()
Gtk.main()
`

let desktop
let browser
const tools = pageTools(
  () => browser,
  () => desktop,
)
const { count, texts, clickOk, user, pressUntil } = tools
let targetLog

const call = (cmd, args) => callOk(browser, cmd, args)
const shown = (selector) => waitFor(() => count(selector), { what: selector, timeout: 20000 })

async function xdotool(...args) {
  const r = await desktop.run('xdotool', args)
  assert.equal(r.code, 0, `xdotool ${args.join(' ')}: ${r.err}`)
}

function targetLines() {
  return existsSync(targetLog) ? readFileSync(targetLog, 'utf8').split('\n').filter(Boolean) : []
}

/** What the target took: its clicks in order, and all the text it was given. */
function targetTook() {
  const lines = targetLines()
  return {
    clicks: lines.filter((l) => l.startsWith('click ')),
    text: lines
      .filter((l) => l.startsWith('insert '))
      .map((l) => l.slice('insert '.length))
      .join(''),
  }
}

const shot = (name) => screenshot(browser, name)

// Runs the saved macro and waits for the target to take the same clicks and text again.
async function replaysAsRecorded(macro, actions, recorded) {
  writeFileSync(targetLog, '')
  await call('execute_macro_by_id_no_history', { macroId: macro.id })
  await waitFor(() => JSON.stringify(targetTook()) === JSON.stringify(recorded), {
    what: 'the replay to give the target the same clicks and text',
    timeout: 20000,
    detail: () => `target got ${JSON.stringify(targetLines())}; actions ${JSON.stringify(actions)}`,
  })
}

// Clicks the target's row in the window picker once the picker lists it.
async function pickTarget() {
  const row = '.picker-panel .process-row'
  await waitFor(
    () =>
      browser.execute(
        (s, t) => [...document.querySelectorAll(s)].some((el) => el.textContent.includes(t)),
        row,
        TARGET_TITLE,
      ),
    {
      what: 'the target in the window picker',
      timeout: 20000,
    },
  )
  await user().click({ selector: row, textIncludes: TARGET_TITLE })
}

const pathIs = (path) => browser.execute((p) => location.pathname === p, path)

// Ctrl+digit, again until the page has taken it (a page still starting misses it).
const goTo = (path, digit) => pressUntil(`ctrl+${digit}`, () => pathIs(path), `the page ${path}`)

async function showLibrary() {
  await goTo('/macros', '2')
  await editorTools(tools).showLibrary()
}

/** Counts down in the page (3, 2, 1), then records: the banner shows in the main window. */
async function countdownInPage(shotName) {
  await shown('[data-test="page-countdown"]')
  if (shotName) await shot(shotName)
  await waitFor(async () => !(await count('[data-test="page-countdown"]')), {
    what: 'the end of the countdown',
    timeout: 10000,
  })
  await shown('[data-test="recording-overlay"]')
}

/** F9, as the user presses it: the recording stops and the save dialog opens. */
async function stopWithF9() {
  await xdotool('key', 'F9')
  await shown('[data-test="recording-save"]')
  await waitFor(async () => !(await count('[data-test="recording-overlay"]')), { what: 'the banner to go' })
}

async function saveAs(name) {
  await user().fill('#recording-name', name)
  await waitFor(
    () =>
      browser.execute(
        () => document.querySelector('[data-test="recording-save"] [data-test="save"]')?.disabled === false,
      ),
    {
      what: 'Save to be enabled',
    },
  )
  await clickOk('[data-test="recording-save"] [data-test="save"]')
  await waitFor(async () => !(await count('[data-test="recording-save"]')), { what: 'the save dialog to close' })
}

async function macroNamed(name) {
  return waitFor(async () => (await call('get_all_macros', {})).find((m) => m.name === name) ?? null, {
    what: `the macro ${name}`,
  })
}

// xdotool's absolute move is a warp, which no input device reports; a mouse's moves
// reach the recorder as device motion, as XTest's relative motion does.
async function moveTo(point) {
  await xdotool('mousemove', String(point.x - 1), String(point.y))
  await xdotool('mousemove_relative', '1', '0')
}

/** Clicks, types and clicks again in the target window, as a user would. */
async function actInTarget(first, second, text) {
  await moveTo(first)
  await xdotool('click', '1')
  await waitFor(() => targetLines().length >= 1, { what: 'the target to take the first click' })
  await xdotool('type', '--delay', '40', text)
  await waitFor(() => targetTook().text === text, { what: 'the target to take the text' })
  await moveTo(second)
  await xdotool('click', '1')
  await waitFor(() => targetTook().clicks.length === 2, { what: 'the target to take the second click' })
  return targetTook()
}

before(async () => {
  note('before-all hook')
  desktop = await new Desktop().start()
  targetLog = join(desktop.root, 'target.log')
  desktop.spawn('/usr/bin/python3', [
    '-c',
    TARGET_PROGRAM,
    targetLog,
    TARGET_TITLE,
    ...[TARGET.x, TARGET.y, TARGET.width, TARGET.height].map(String),
  ])
  await waitFor(() => clientWindowByTitle(desktop, TARGET_TITLE), { what: 'the target window', timeout: 20000 })
  browser = await startReadyVelto(desktop)
})

after(async () => {
  note('after-all hook')
  await desktop?.stop()
})

test("Home's button records clicks and text into a macro that the library lists and that replays them", async () => {
  await goTo('/', '1')
  await shown('[data-capture-button="home"]')
  assert.deepEqual(await texts('[data-capture-button="home"]'), ['Capturer mes actions'])
  await clickOk('[data-capture-button="home"]')
  await shown('[data-test="capture-config"]')
  // Without movements: the clicks and the text alone.
  await clickOk('[data-test="capture-config"] [data-test="movements"]')
  await waitFor(
    () =>
      browser.execute(
        () => document.querySelector('[data-test="movements"]')?.getAttribute('aria-checked') === 'false',
      ),
    {
      what: 'the movements switch off',
    },
  )
  await clickOk('[data-test="capture-config"] [data-test="start"]')
  await countdownInPage('recording-countdown')

  const first = { x: TARGET.x + 100, y: TARGET.y + 80 }
  const second = { x: TARGET.x + 260, y: TARGET.y + 200 }
  const recorded = await actInTarget(first, second, 'hello')
  assert.deepEqual(recorded, {
    clicks: [`click ${first.x} ${first.y} 1`, `click ${second.x} ${second.y} 1`],
    text: 'hello',
  })
  // The count follows what was taken.
  await waitFor(
    async () => Number((await texts('[data-test="recording-overlay"] [data-test="action-count"]'))[0]) >= 3,
    {
      what: 'the banner to count the actions',
    },
  )
  await shot('recording-banner')

  await stopWithF9()
  assert.deepEqual(await texts('[data-test="recording-save"] [data-test="movements"]'), ['Sans'])
  assert.match((await texts('[data-test="recording-save"] [data-test="duration"]'))[0], /^\d+ sec$/)
  await shot('recording-save')
  await saveAs('Recorded from Home')

  // The new macro is open in the editor, on the library's page, and the library lists it.
  await waitFor(() => pathIs('/macros'), { what: 'the macros page' })
  await waitFor(
    async () => (await texts('[data-testid="macro-tab"] [data-testid="tab-name"]')).includes('Recorded from Home'),
    {
      what: 'the tab of the new macro',
    },
  )
  const macro = await macroNamed('Recorded from Home')
  await showLibrary()
  await waitFor(async () => (await texts('[data-macro] .name')).includes('Recorded from Home'), {
    what: 'the library row',
  })

  const { actions } = await call('get_macro_with_actions', { macroId: macro.id })
  const types = actions.map((a) => a.action_type).filter((type) => type !== 'delay')
  assert.deepEqual(types, ['left_click', 'text_category', 'left_click'])
  assert.deepEqual(
    actions.map((a) => a.position),
    actions.map((_, i) => i),
  )

  // The replay gives the target the same clicks and the same text.
  await replaysAsRecorded(macro, actions, recorded)
})

test("the library toolbar's button records against a chosen window", async () => {
  writeFileSync(targetLog, '')
  await showLibrary()
  await shown('[data-capture-button="toolbar"]')
  await clickOk('[data-capture-button="toolbar"]')
  await shown('[data-test="capture-config"]')
  // The window picker lists the target; choosing it records against it.
  await clickOk('[data-test="capture-config"] .application-selector .trigger')
  await pickTarget()
  await waitFor(async () => (await count('[data-test="clear-target"]')) === 1, { what: 'the chosen window' })
  await clickOk('[data-test="capture-config"] [data-test="start"]')

  // The countdown is drawn over the target, in a window of its own.
  const countdownWindow = await waitFor(
    async () => {
      if (await count('[data-test="page-countdown"]')) return 'page'
      // Not a managed window (no frame may take the clicks it lets through): any shown one.
      const found = await desktop.run('xdotool', ['search', '--onlyvisible', '--name', '^Velto Countdown$'])
      return found.code === 0 && found.out.trim() ? 'window' : null
    },
    { what: 'a countdown', timeout: 20000 },
  )
  assert.equal(countdownWindow, 'window')
  await shot('recording-countdown-target')
  // The countdown lies over the target, yet a click goes through it to the target (it is
  // shown at 3, seconds before the recording starts, so this click is not recorded).
  await moveTo({ x: TARGET.x + 200, y: TARGET.y + 120 })
  await xdotool('click', '1')
  await waitFor(() => targetTook().clicks.length === 1, { what: 'the click through the countdown to reach the target' })
  writeFileSync(targetLog, '')
  // Recording: the panel over the target, and no banner in the main window.
  const panel = await waitFor(
    async () => {
      if (await count('[data-test="recording-overlay"]')) return 'banner'
      return (await clientWindowByTitle(desktop, 'Velto Recording')) ? 'panel' : null
    },
    { what: 'the banner or the panel', timeout: 20000 },
  )
  assert.equal(panel, 'panel')
  assert.equal(await count('[data-test="recording-overlay"]'), 0)
  // Left of the panel, which sits in the target's top-right corner.
  const first = { x: TARGET.x + 60, y: TARGET.y + 150 }
  const second = { x: TARGET.x + 110, y: TARGET.y + 260 }
  const recorded = await actInTarget(first, second, 'abc')
  await shot('recording-panel')

  await xdotool('key', 'F9')
  await shown('[data-test="recording-save"]')
  await waitFor(async () => !(await clientWindowByTitle(desktop, 'Velto Recording')), { what: 'the panel to close' })
  assert.deepEqual(await texts('[data-test="recording-save"] [data-test="movements"]'), ['Avec'])
  await saveAs('Recorded in a window')
  const macro = await macroNamed('Recorded in a window')
  const { actions } = await call('get_macro_with_actions', { macroId: macro.id })
  note(`recorded with movements: ${actions.map((a) => a.action_type).join(', ')}`)

  await replaysAsRecorded(macro, actions, recorded)
})

test("the create dialog's record card starts a recording; Escape discards it", async () => {
  writeFileSync(targetLog, '')
  await showLibrary()
  const before = (await call('get_all_macros', {})).length
  // The create dialog, from the tab strip's button.
  await clickOk('[data-testid="recent-files"]')
  await shown('[data-card="record"]')
  await clickOk('[data-card="record"]')
  await countdownInPage()
  await moveTo({ x: TARGET.x + 30, y: TARGET.y + 30 })
  await xdotool('click', '1')
  await waitFor(() => targetLines().length >= 1, { what: 'the click in the target' })
  await stopWithF9()
  await user().key('Escape')
  await waitFor(async () => !(await count('[data-test="recording-save"]')), { what: 'the save dialog to close' })
  assert.equal((await call('get_all_macros', {})).length, before)
  // The pending recording went with the dialog.
  const r = await invoke(browser, 'save_pending_recording', { name: 'late' })
  assert.equal(r.ok, false)
  assert.match(r.error.message, /No recording in progress/)
})

test("the panel's Stop, clicked over the target, stops the recording", async () => {
  writeFileSync(targetLog, '')
  await goTo('/', '1')
  await shown('[data-capture-button="home"]')
  await clickOk('[data-capture-button="home"]')
  await shown('[data-test="capture-config"]')
  await clickOk('[data-test="capture-config"] .application-selector .trigger')
  await pickTarget()
  await clickOk('[data-test="capture-config"] [data-test="start"]')
  const panelId = await waitFor(() => clientWindowByTitle(desktop, 'Velto Recording'), {
    what: 'the panel',
    timeout: 20000,
  })
  const geometry = await desktop.run('xdotool', ['getwindowgeometry', '--shell', String(Number(panelId))])
  const fields = Object.fromEntries(
    geometry.out
      .trim()
      .split('\n')
      .map((l) => l.split('=')),
  )
  // The Stop button spans the panel's width below the figures and the debug lines.
  const stop = { x: Number(fields.X) + Math.round(Number(fields.WIDTH) / 2), y: Number(fields.Y) + 192 }
  await moveTo(stop)
  // A new panel's page may not be drawn yet: click again until the stop comes.
  await waitFor(
    async () => {
      if (await count('[data-test="recording-save"]')) return true
      await xdotool('click', '1')
      return waitFor(() => count('[data-test="recording-save"]'), { what: 'the save dialog', timeout: 1500 }).catch(
        () => false,
      )
    },
    { what: "the panel's Stop to stop the recording", timeout: 30000, interval: 200 },
  )
  await waitFor(async () => !(await clientWindowByTitle(desktop, 'Velto Recording')), { what: 'the panel to close' })
  await clickOk('[data-test="recording-save"] [data-test="discard"]')
  await waitFor(async () => !(await count('[data-test="recording-save"]')), { what: 'the save dialog to close' })
})
