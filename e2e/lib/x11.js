// X11 state of Velto's windows and of the pointer, read with xprop and xdotool on the test's
// own display.
import assert from 'node:assert/strict'
import { waitFor } from './fixture.js'

// The managed top-level window (from the window manager's client list) with this title.
export async function clientWindowByTitle(desktop, title) {
  const list = await desktop.xprop(['-root', '_NET_CLIENT_LIST'])
  const ids = (list.split('#')[1] || '')
    .split(',')
    .map((s) => s.trim())
    .filter(Boolean)
  for (const id of ids) {
    const name = await desktop.xprop(['-id', id, '_NET_WM_NAME', 'WM_NAME'])
    if (name.includes(`= "${title}"`)) return id
  }
  return null
}

export async function netWmState(desktop, id) {
  const out = await desktop.xprop(['-id', id, '_NET_WM_STATE'])
  return out.includes('=')
    ? out
        .split('=')[1]
        .split(',')
        .map((s) => s.trim())
    : []
}

// Answers the native file dialog titled `title` as a user would: types the whole path into
// its name field and presses Enter (GTK's chooser takes an absolute path there).
export async function answerFileDialog(desktop, title, path) {
  const id = await waitFor(() => clientWindowByTitle(desktop, title), { what: `the dialog "${title}"`, timeout: 20000 })
  await desktop.run('xdotool', ['windowactivate', '--sync', id])
  await desktop.run('xdotool', ['key', 'ctrl+a'])
  await desktop.run('xdotool', ['type', '--delay', '15', path])
  await desktop.run('xdotool', ['key', 'Return'])
}

// The pointer as the X server has it, read independently of the program.
export async function pointerOf(desktop) {
  const r = await desktop.run('xdotool', ['getmouselocation', '--shell'])
  assert.equal(r.code, 0, r.err)
  const fields = Object.fromEntries(
    r.out
      .trim()
      .split('\n')
      .map((l) => l.split('=')),
  )
  return { x: Number(fields.X), y: Number(fields.Y) }
}
