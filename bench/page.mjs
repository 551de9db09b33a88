// Figures of the page in the real executable, on a private desktop through WebKitWebDriver:
// what Home costs at rest, the page -> back end -> page round trip of trivial commands,
// route changes, and when Home became interactive relative to the page's load, and a
// full-screen capture of a 1920 × 1080 screen as a PNG data URL, page to page; beside the
// times, the CPU time the shell and its web process spent on each.
import { Desktop, waitFor } from '../e2e/lib/fixture.js'
import { skipOnboarding } from '../e2e/lib/page.js'
import { measured } from './cpu.mjs'

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b)
  return s[Math.floor(s.length / 2)]
}

const desktop = await new Desktop({ screen: '1920x1080' }).start()
try {
  const browser = await desktop.startVelto()
  await waitFor(() => browser.execute(() => !!document.querySelector('.title-bar')), { timeout: 20000, what: 'the frame' })

  // The frame is up before Home's data has arrived: the mark comes a little later.
  const home = await waitFor(
    () =>
      browser.execute(() => {
        const mark = performance.getEntriesByName('velto:home-interactive')[0]
        const nav = performance.getEntriesByType('navigation')[0]
        return mark && nav && nav.loadEventEnd ? { interactive: mark.startTime, loaded: nav.loadEventEnd } : null
      }),
    { timeout: 30000, what: 'Home interactive' },
  )
  console.log(`Home interactive ${(home.interactive - home.loaded).toFixed(1)} ms after the page's load event (${home.interactive.toFixed(0)} ms after navigation start)`)

  await skipOnboarding(browser)
  await waitFor(() => browser.execute(() => !!document.querySelector('[data-tour="nav-/macros"] button')), { timeout: 20000, what: 'the frame' })

  // Home left alone: what its page costs while nothing happens.
  const rest = await measured(desktop, () => new Promise((resolve) => setTimeout(resolve, 5000)))
  console.log(`Home at rest: shell ${(rest.shell / 50).toFixed(1)} %, web process ${(rest.web / 50).toFixed(1)} % of a core over 5 s`)

  for (const [cmd, args, label] of [
    ['list_active_executions', {}, 'synchronous command (sync lane)'],
    ['get_setting', { key: 'theme' }, 'asynchronous storage command (pool)'],
    ['plugin:app|version', {}, 'shell operation'],
  ]) {
    // The page clock is coarse (about 1 ms), so time batches of calls and take the median
    // of the batch means.
    const { result: times, shell, web } = await measured(desktop, () => browser.executeAsync(
      async (cmd, args, done) => {
        const out = []
        for (let batch = 0; batch < 24; batch++) {
          const t0 = performance.now()
          for (let i = 0; i < 50; i++) await window.__VELTO__.invoke(cmd, args)
          out.push((performance.now() - t0) / 50)
        }
        done(out.slice(4))
      },
      cmd,
      args,
    ))
    console.log(
      `round trip, ${label} ${cmd}: median ${(median(times) * 1000).toFixed(0)} µs over ${times.length} batches of 50 calls ` +
        `(CPU a call: shell ${((shell * 1000) / 1200).toFixed(0)} µs, web process ${((web * 1000) / 1200).toFixed(0)} µs)`,
    )
  }

  // The screen shows the page's window over the root's plain background.
  const { result: captures, shell: captureShell, web: captureWeb } = await measured(desktop, () => browser.executeAsync(async (done) => {
    const out = []
    let size = 0
    for (let i = 0; i < 23; i++) {
      const t0 = performance.now()
      const shot = await window.__VELTO__.invoke('capture_screen_area', { parameters: { capture_type: 'full' } })
      out.push(performance.now() - t0)
      size = shot.data_url.length
    }
    done({ times: out.slice(3), size })
  }))
  console.log(
    `capture_screen_area of the whole 1920 × 1080 screen, page to page: median ${median(captures.times).toFixed(1)} ms, ` +
      `max ${Math.max(...captures.times).toFixed(1)} ms over ${captures.times.length} captures ` +
      `(data URL ${(captures.size / 1024).toFixed(0)} KiB; CPU a capture: shell ${(captureShell / 23).toFixed(1)} ms, ` +
      `web process ${(captureWeb / 23).toFixed(1)} ms; target 25 ms)`,
  )

  const routes = ['/macros', '/scheduler', '/marketplace', '/help', '/']
  const changes = []
  const byRoute = {}
  // The engine settles the navigation's promises, and so builds the next view, before the
  // click returns.
  const scriptByRoute = {}
  for (let round = 0; round < 6; round++) {
    for (const path of routes) {
      const { ms, script } = await browser.executeAsync(
        (path, done) => {
          const button = document.querySelector(`[data-tour="nav-${path}"] button`)
          const t0 = performance.now()
          button.click()
          const script = performance.now() - t0
          const check = () => {
            if (location.pathname === path) requestAnimationFrame(() => done({ ms: performance.now() - t0, script }))
            else setTimeout(check, 1)
          }
          check()
        },
        path,
      )
      if (round > 0) {
        // the first round loads each view's code
        changes.push(ms)
        ;(byRoute[path] ||= []).push(ms)
        ;(scriptByRoute[path] ||= []).push(script)
      }
    }
  }
  console.log(`route change to the next painted frame: median ${median(changes).toFixed(1)} ms, max ${Math.max(...changes).toFixed(1)} ms over ${changes.length} changes`)
  console.log(`  median by route entered: ${Object.entries(byRoute).map(([path, ms]) => `${path} ${median(ms).toFixed(0)} ms`).join(', ')}`)
  console.log(`  of which the click's own script (the navigation, the views unbuilt and built): ${Object.entries(scriptByRoute).map(([path, ms]) => `${path} ${median(ms).toFixed(0)} ms`).join(', ')}`)
} finally {
  await desktop.stop()
}
