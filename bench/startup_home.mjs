// Start-up as the user meets it: from the moment the fixture starts Velto to the main
// view's load event and to Home interactive (the first frame painted after
// Home's data has arrived, with the page free to answer its buttons), on a private
// desktop. The first start warms the caches and is not counted.
import { Desktop, waitFor } from '../e2e/lib/fixture.js'

const runs = Number(process.env.RUNS || 5)

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b)
  return s[Math.floor(s.length / 2)]
}

const loaded = []
const interactive = []
for (let i = 0; i <= runs; i++) {
  // A desktop and folders of its own for each start, as the memory benchmark gives each run.
  const desktop = await new Desktop().start()
  try {
    const t0 = Date.now()
    const browser = await desktop.startVelto()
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
    if (i > 0) {
      loaded.push(marks.origin + marks.loaded - t0)
      interactive.push(marks.origin + marks.interactive - t0)
    }
  } finally {
    await desktop.stop()
  }
}
const list = (xs) => xs.map((x) => x.toFixed(0)).join(' ')
console.log(`start to the main view's load event, median of ${runs}: ${median(loaded).toFixed(0)} ms (${list(loaded)})`)
console.log(
  `start to Home interactive, median of ${runs}: ${median(interactive).toFixed(0)} ms (${list(interactive)}); ` +
    `${median(interactive.map((x, i) => x - loaded[i])).toFixed(0)} ms after the load event`,
)
