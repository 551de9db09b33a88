// X11 state of Velto's windows, read with xprop on the test's own display.

// The managed top-level window (from the window manager's client list) with this title.
export async function clientWindowByTitle(desktop, title) {
  const list = await desktop.xprop(['-root', '_NET_CLIENT_LIST'])
  const ids = (list.split('#')[1] || '').split(',').map((s) => s.trim()).filter(Boolean)
  for (const id of ids) {
    const name = await desktop.xprop(['-id', id, '_NET_WM_NAME', 'WM_NAME'])
    if (name.includes(`= "${title}"`)) return id
  }
  return null
}

export async function netWmState(desktop, id) {
  const out = await desktop.xprop(['-id', id, '_NET_WM_STATE'])
  return out.includes('=') ? out.split('=')[1].split(',').map((s) => s.trim()) : []
}
