// Start-up as the user meets it: from the request that makes WebKitWebDriver start Velto
// to the main view's load event and to Home interactive (the first frame painted after
// Home's data has arrived, with the page free to answer its buttons), on a private
// desktop. The first start makes the database and is not counted.
import { Desktop, waitFor } from '../e2e/lib/fixture.js'

const runs = Number(process.env.RUNS || 5)

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b)
  return s[Math.floor(s.length / 2)]
}

const desktop = await new Desktop().start()
try {
  const loaded = []
  const interactive = []
  for (let i = 0; i <= runs; i++) {
    const t0 = Date.now()
    const browser = i === 0 ? await desktop.startVelto() : await desktop.restartVelto()
    // Both marks are read on the page's own clock, which starts with the wall clock.
    const marks = await waitFor(
      () =>
        browser.execute(() => {
          const mark = performance.getEntriesByName('velto:home-interactive')[0]
          const nav = performance.getEntriesByType('navigation')[0]
          if (!mark || !nav || !nav.loadEventEnd) return null
          return { origin: performance.timeOrigin, loaded: nav.loadEventEnd, interactive: mark.startTime }
        }),
      { timeout: 30000, what: 'Home interactive' },
    )
    if (i === 0) continue
    loaded.push(marks.origin + marks.loaded - t0)
    interactive.push(marks.origin + marks.interactive - t0)
  }
  const list = (xs) => xs.map((x) => x.toFixed(0)).join(' ')
  console.log(`start to the main view's load event, median of ${runs}: ${median(loaded).toFixed(0)} ms (${list(loaded)})`)
  console.log(
    `start to Home interactive, median of ${runs}: ${median(interactive).toFixed(0)} ms (${list(interactive)}); ` +
      `${median(interactive.map((x, i) => x - loaded[i])).toFixed(0)} ms after the load event`,
  )
} finally {
  await desktop.stop()
}
