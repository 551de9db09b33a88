// X11 state of Velto's windows, read with xdotool and xprop on the test's own display.

export async function windowIdByTitle(desktop, title) {
  const r = await desktop.run('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`])
  const ids = r.out.split(/\s+/).filter(Boolean)
  return ids.length ? ids[0] : null
}

export async function anyWindowIdByTitle(desktop, title) {
  const r = await desktop.run('xdotool', ['search', '--name', `^${title}$`])
  const ids = r.out.split(/\s+/).filter(Boolean)
  return ids.length ? ids[0] : null
}

export async function netWmState(desktop, id) {
  const out = await desktop.xprop(['-id', id, '_NET_WM_STATE'])
  return out.includes('=') ? out.split('=')[1].split(',').map((s) => s.trim()) : []
}
