// Showing the overlay through the real executable on a private desktop (Xvfb, openbox):
// the page sends show_macro_overlay without the focus and xev, watching the overlay's
// window, reports its MapNotify; then it is hidden again. Figures: from the request to the
// map (target: under 200 ms), and, beside it, a WebDriver round trip that does nothing,
// which the first figure includes.
import { spawn } from 'node:child_process'
import { performance } from 'node:perf_hooks'
import { Desktop, waitFor } from '../e2e/lib/fixture.js'

const shows = Number(process.env.VELTO_BENCH_SHOWS || 30)
const quantile = (xs, q) => {
  const s = [...xs].sort((a, b) => a - b)
  return s[Math.min(s.length - 1, Math.ceil(q * s.length) - 1)]
}
const fmt = (xs) =>
  `median ${quantile(xs, 0.5).toFixed(1)} ms, p90 ${quantile(xs, 0.9).toFixed(1)} ms, max ${Math.max(...xs).toFixed(1)} ms`

const desktop = await new Desktop().start()
let watcher
try {
  const browser = await desktop.startVelto()
  const overlay = await waitFor(
    async () => {
      const ids = (await desktop.run('xdotool', ['search', '--name', '^Velto Overlay$'])).out.trim().split('\n').filter(Boolean)
      return ids.length === 1 ? ids[0] : null
    },
    { what: 'the overlay window', timeout: 20000 },
  )

  // One watcher for the whole run; each wait takes the next map or unmap it reports.
  watcher = spawn('stdbuf', ['-oL', 'xev', '-id', overlay, '-event', 'structure'], { env: desktop.env, stdio: ['ignore', 'pipe', 'ignore'] })
  const waiting = { MapNotify: [], UnmapNotify: [] }
  let buffered = ''
  watcher.stdout.on('data', (chunk) => {
    const at = performance.now()
    buffered += chunk
    const lines = buffered.split('\n')
    buffered = lines.pop()
    for (const line of lines) {
      const kind = line.match(/^(MapNotify|UnmapNotify) event/)?.[1]
      if (kind) waiting[kind].shift()?.(at)
    }
  })
  const next = (kind) =>
    Promise.race([
      new Promise((resolve) => waiting[kind].push(resolve)),
      new Promise((_, reject) => setTimeout(() => reject(new Error(`no ${kind} within 5 s`)), 5000)),
    ])
  const send = (cmd, args) =>
    browser.execute((cmd, args) => {
      window.__VELTO__.invoke(cmd, args).catch(() => {})
    }, cmd, args)
  // xev is selecting events once it has printed nothing and a first hide/show pair passes.
  await new Promise((r) => setTimeout(r, 500))

  const maps = []
  const trips = []
  for (let i = 0; i < shows; i++) {
    const mapped = next('MapNotify')
    const t0 = performance.now()
    await send('show_macro_overlay', { focus: false })
    const t1 = await mapped
    maps.push(t1 - t0)
    const unmapped = next('UnmapNotify')
    await send('hide_macro_overlay', {})
    await unmapped
    const t2 = performance.now()
    await browser.execute(() => null)
    trips.push(performance.now() - t2)
  }
  console.log(`show_macro_overlay to the window mapped: ${fmt(maps)} over ${maps.length} shows (target: under 200 ms)`)
  console.log(`a WebDriver round trip doing nothing, included above: ${fmt(trips)}`)
} finally {
  watcher?.kill()
  await desktop.stop()
}
