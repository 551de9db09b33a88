// The application list and the screen configuration through the real executable and the
// page transport, on the test's own desktop (Xvfb, openbox): a small GTK program opens
// windows with an icon, and the list is checked against what xprop and /proc say.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { realpathSync } from 'node:fs'
import { basename } from 'node:path'
import { Desktop, VELTO_EXE, note, waitFor } from '../lib/fixture.js'
import { invoke } from '../lib/page.js'
import { clientWindowByTitle } from '../lib/x11.js'

// Two top-level windows with a 32 × 32 icon; the program runs until it is ended.
const WINDOWS_PROGRAM = `
import sys, gi
gi.require_version('Gtk', '3.0')
from gi.repository import Gtk, GdkPixbuf
icon = GdkPixbuf.Pixbuf.new(GdkPixbuf.Colorspace.RGB, True, 8, 32, 32)
icon.fill(0x3366ccff)
windows = []
for title in sys.argv[1:]:
    w = Gtk.Window(title=title)
    w.set_default_size(420, 320)
    w.set_icon(icon)
    w.show_all()
    windows.append(w)
Gtk.main()
`

let desktop
let browser
let helper

async function call(cmd, args = {}) {
  const r = await invoke(browser, cmd, args)
  assert.ok(r.ok, `${cmd} failed: ${JSON.stringify(r.error)}`)
  return r.value
}

async function listedWith(predicate, what) {
  return waitFor(
    async () => {
      const list = await call('get_running_processes')
      return list.find(predicate) ? list : null
    },
    { what, timeout: 15000 },
  )
}

// Width and height from a PNG's IHDR chunk.
function pngSize(dataUrl) {
  const prefix = 'data:image/png;base64,'
  assert.ok(dataUrl.startsWith(prefix), dataUrl.slice(0, 40))
  const text = dataUrl.slice(prefix.length)
  assert.match(text, /^[A-Za-z0-9+/]+={0,2}$/)
  assert.equal(text.length % 4, 0)
  const bytes = Buffer.from(text, 'base64')
  assert.deepEqual([...bytes.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) }
}

before(async () => {
  note('before-all hook')
  desktop = await new Desktop().start()
  browser = await desktop.startVelto()
  helper = desktop.spawn('/usr/bin/python3', ['-c', WINDOWS_PROGRAM, 'Velto picker sample', 'Save Dialog'])
})

after(async () => {
  note('after-all hook')
  await desktop?.stop()
})

test('get_running_processes lists the application windows with their process and icon', async () => {
  const list = await listedWith((w) => w.title === 'Velto picker sample', 'the sample window in the list')
  const sample = list.find((w) => w.title === 'Velto picker sample')
  assert.deepEqual(Object.keys(sample), [
    'hwnd',
    'pid',
    'processName',
    'executablePath',
    'title',
    'x',
    'y',
    'width',
    'height',
    'isVisible',
    'icon',
  ])
  const python = realpathSync('/usr/bin/python3')
  assert.equal(sample.pid, helper.pid)
  assert.equal(sample.executablePath, python)
  assert.equal(sample.processName, basename(python))
  assert.equal(sample.isVisible, true)
  assert.ok(sample.width >= 420 && sample.height >= 320, JSON.stringify(sample))

  // The handle is the window's X id, as xprop names it.
  const id = await clientWindowByTitle(desktop, 'Velto picker sample')
  assert.ok(id, 'xprop finds the sample window')
  assert.equal(sample.hwnd, '0x' + Number.parseInt(id, 16).toString(16).toUpperCase().padStart(8, '0'))

  assert.deepEqual(pngSize(sample.icon), { width: 32, height: 32 })
  assert.equal(
    list.some((w) => w.title === 'Save Dialog'),
    false,
    'a dialog is not listed',
  )

  // The program's own main window is one of the desktop's applications too.
  const velto = list.find((w) => w.executablePath === realpathSync(VELTO_EXE))
  assert.ok(velto, JSON.stringify(list.map((w) => [w.processName, w.title])))
  assert.equal(velto.processName, basename(realpathSync(VELTO_EXE)))

  // Sorted by process name, then title, byte for byte.
  const keys = list.map((w) => [Buffer.from(w.processName), Buffer.from(w.title)])
  for (let i = 1; i < keys.length; i++) {
    const c = Buffer.compare(keys[i - 1][0], keys[i][0]) || Buffer.compare(keys[i - 1][1], keys[i][1])
    assert.ok(c <= 0, `entry ${i} is out of order`)
  }
})

test('a minimised window is still listed', async () => {
  const id = await clientWindowByTitle(desktop, 'Velto picker sample')
  const r = await desktop.run('xdotool', ['windowminimize', String(Number.parseInt(id, 16))])
  assert.equal(r.code, 0, r.err)
  await waitFor(async () => (await desktop.xprop(['-id', id, '_NET_WM_STATE'])).includes('_NET_WM_STATE_HIDDEN'), {
    what: 'the window manager to minimise the sample',
  })
  const list = await call('get_running_processes')
  assert.ok(
    list.some((w) => w.title === 'Velto picker sample'),
    JSON.stringify(list.map((w) => w.title)),
  )
})

test('get_screen_configuration describes the one monitor of the desktop', async () => {
  const config = await call('get_screen_configuration')
  assert.deepEqual(Object.keys(config), ['displays', 'total_bounds'])
  assert.deepEqual(Object.keys(config.displays[0]), ['id', 'x', 'y', 'width', 'height', 'is_primary', 'scale_factor'])
  assert.deepEqual(config, {
    displays: [{ id: 0, x: 0, y: 0, width: 1280, height: 800, is_primary: true, scale_factor: 1 }],
    total_bounds: { x: 0, y: 0, width: 1280, height: 800 },
  })
})
