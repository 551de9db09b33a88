// Help and Settings as a new user sees them in the real window: the selected help
// category stands out in every theme, and in a small window nothing scrolls sideways
// and the Settings search field shows its whole placeholder.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { Desktop, waitFor } from '../lib/fixture.js'
import { invoke, pageTools, reloadPage, skipOnboarding } from '../lib/page.js'

const SIZES = [
  [800, 600],
  [1280, 800],
]

let desktop
let browser
const { user } = pageTools(
  () => browser,
  () => desktop,
)

async function waitForFrame() {
  await waitFor(
    () => browser.execute(() => !!document.querySelector('.title-bar') && !!document.querySelector('nav, .sidebar')),
    {
      what: 'the main frame',
      timeout: 20000,
    },
  )
}

// A stored setting takes effect the way it does for a user: at the next start of the page.
async function storeAndReload(key, value) {
  const stored = await invoke(browser, 'set_setting', { key, value })
  assert.equal(stored.ok, true, JSON.stringify(stored))
  await reloadPage(browser)
  await waitForFrame()
}

async function openView(path, ready) {
  await user().click(`[data-tour="nav-${path}"] button`)
  await waitFor(() => browser.execute((selector) => !!document.querySelector(selector), ready), {
    what: `the view at ${path}`,
  })
}

async function useWindowSize(width, height) {
  await browser.setWindowRect(null, null, width, height)
  await waitFor(
    async () => {
      const [w, h] = await browser.execute(() => [window.innerWidth, window.innerHeight])
      return w === width && h === height
    },
    { what: `a ${width}×${height} window` },
  )
}

// ---- colours as the page computed them ------------------------------------------

// Every colour of a computed value: rgb()/rgba() and the color(srgb …) that a resolved
// color-mix() is written as, each as [r, g, b, alpha] with channels in 0..1.
function colours(text) {
  const found = []
  for (const match of text.matchAll(/rgba?\(([^)]*)\)|color\(srgb ([^)]*)\)/g)) {
    const parts = (match[1] ?? match[2])
      .split(/[\s,/]+/)
      .filter(Boolean)
      .map(Number)
    const [r, g, b] = match[1] !== undefined ? parts.slice(0, 3).map((v) => v / 255) : parts.slice(0, 3)
    found.push([r, g, b, parts[3] ?? 1])
  }
  return found
}

function over([r, g, b, a], [ur, ug, ub]) {
  return [r * a + ur * (1 - a), g * a + ug * (1 - a), b * a + ub * (1 - a), 1]
}

function luminance([r, g, b]) {
  const linear = (c) => (c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4)
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b)
}

function contrast(a, b) {
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x)
  return (light + 0.05) / (dark + 0.05)
}

before(async () => {
  desktop = await new Desktop().start()
  browser = await desktop.startVelto()
  await waitForFrame()
  await skipOnboarding(browser)
  await waitForFrame()
})

after(async () => {
  await desktop?.stop()
})

test('the selected help category stands out from the others, with readable text, in every theme', async () => {
  await useWindowSize(1280, 800)
  for (const theme of ['light', 'dark', 'slate']) {
    await storeAndReload('theme', theme)
    assert.equal(await browser.execute(() => document.documentElement.dataset.theme), theme)
    await openView('/help', '.help-sidebar .category')
    const seen = await browser.execute(() => {
      const paint = (element) => {
        const style = getComputedStyle(element)
        return { image: style.backgroundImage, color: style.backgroundColor, text: style.color }
      }
      // What shows through a background that is not opaque: the first opaque one behind it.
      let under = 'rgb(255, 255, 255)'
      for (let node = document.querySelector('.help-sidebar'); node; node = node.parentElement) {
        const color = getComputedStyle(node).backgroundColor
        if (/^rgb\(/.test(color)) {
          under = color
          break
        }
      }
      const buttons = [...document.querySelectorAll('.help-sidebar .category')]
      return {
        selected: buttons.filter((b) => b.getAttribute('aria-current') === 'true').map(paint),
        others: buttons.filter((b) => b.getAttribute('aria-current') !== 'true').map(paint),
        label: document.querySelector('.help-sidebar .category[aria-current="true"]')?.textContent.trim(),
        under,
      }
    })
    assert.equal(seen.selected.length, 1, `${theme}: one selected category`)
    assert.ok(seen.others.length > 0)
    const [selected] = seen.selected
    const background = (paint) => `${paint.image} ${paint.color}`
    for (const other of seen.others) {
      assert.notEqual(background(selected), background(other), `${theme}: "${seen.label}" looks like the others`)
    }
    // Every colour the background passes through, as it shows over what is behind it.
    const [under] = colours(seen.under)
    const stops = (selected.image === 'none' ? colours(selected.color) : colours(selected.image)).map((c) =>
      over(c, under),
    )
    const [text] = colours(selected.text)
    assert.ok(stops.length > 0, `${theme}: no background colour in ${background(selected)}`)
    for (const stop of stops) {
      const ratio = contrast(text, stop)
      assert.ok(
        ratio >= 3,
        `${theme}: "${seen.label}" has a contrast of ${ratio.toFixed(2)} with ${background(selected)}`,
      )
    }
  }
})

test('Help never scrolls sideways, whatever its category, at 800×600 and 1280×800', async () => {
  await storeAndReload('theme', 'dark')
  for (const [width, height] of SIZES) {
    await useWindowSize(width, height)
    await openView('/help', '.help-sidebar .category')
    const ids = await browser.execute(() =>
      [...document.querySelectorAll('.help-sidebar [data-category]')].map((b) => b.dataset.category),
    )
    assert.ok(ids.length > 0)
    for (const id of ids) {
      await user().click(`.help-sidebar [data-category="${id}"]`)
      await waitFor(
        () =>
          browser.execute(
            (category) => document.querySelector('.help-sidebar [aria-current="true"]')?.dataset.category === category,
            id,
          ),
        { what: `the category ${id}` },
      )
      // The view scrolls inside the frame's main area; the document itself must not either.
      const widths = await browser.execute(() =>
        [document.scrollingElement, document.getElementById('main-content')].map((e) => [e.scrollWidth, e.clientWidth]),
      )
      for (const [scrollWidth, clientWidth] of widths) {
        assert.ok(
          scrollWidth <= clientWidth,
          `${width}×${height}, ${id}: ${scrollWidth} px of content in ${clientWidth} px`,
        )
      }
    }
  }
})

test('the Settings search field shows its whole placeholder at 800×600 and 1280×800, in French and English', async () => {
  for (const locale of ['fr', 'en']) {
    await storeAndReload('locale', locale)
    for (const [width, height] of SIZES) {
      await useWindowSize(width, height)
      await openView('/settings', '.settings-view__search input')
      // The placeholder is drawn in the field's text box, beside the room the field keeps
      // for its clear button; it is not measurable itself, so the same text is put in
      // the field for a moment: it must fit without scrolling.
      const field = await browser.execute(() => {
        const input = document.querySelector('.settings-view__search input')
        const placeholder = input.placeholder
        input.value = placeholder
        const measured = { placeholder, scrollWidth: input.scrollWidth, clientWidth: input.clientWidth }
        input.value = ''
        return measured
      })
      assert.ok(field.placeholder.length > 0)
      assert.ok(
        field.scrollWidth <= field.clientWidth,
        `${locale}, ${width}×${height}: "${field.placeholder}" needs ${field.scrollWidth} px in ${field.clientWidth} px`,
      )
      await user().key('Escape')
      await waitFor(() => browser.execute(() => !document.querySelector('.settings-view__dialog')), {
        what: 'Settings to close',
      })
    }
  }
})
