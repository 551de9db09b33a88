// Every view as a user opens it from the sidebar, in one theme, at 800 × 600 and
// 1280 × 800: a picture of each goes to /tmp/shots/screens-*.png, and no text that shows
// is cut off in its box, unless it is cut on purpose (an ellipsis, with its whole text in
// a tooltip) and listed below with the reason. A test file calls screensIn(theme).
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { Desktop, note, waitFor } from './fixture.js'
import { actionRow, callOk, storeMacro } from './macros.js'
import { pageTools, reloadPage, screenshot, startReadyVelto } from './page.js'

const SIZES = [
  [800, 600],
  [1280, 800],
]

// Each view with how the user opens it (its sidebar link, or its shortcut where the
// sidebar has none) and what shows it is there.
const VIEWS = [
  ['/', 'home', '.home-view'],
  ['/macros', 'macros', '.macro-editor-view[data-ready="true"]'],
  ['/scheduler', 'scheduler', '[data-view="SchedulerView"]'],
  ['/marketplace', 'marketplace', '#main-content'],
  ['/history', 'history', '.history-view', 'ctrl+5'],
  ['/help', 'help', '.help-sidebar'],
  ['/settings', 'settings', '.settings-view__dialog'],
]

// Texts cut on purpose: each is shortened with an ellipsis and shows its whole text in a
// tooltip (a title, or the page's own tooltip). A selector here matches the box that
// holds the text.
const CUT_ON_PURPOSE = [
  ['[data-library-name-cell] .name', 'a macro name of any length in a column that the other columns share'],
  ['[data-testid="tab-name"]', 'a tab shows the start of its macro name, the strip holds many tabs'],
  ['.recent-file-row .name', "Home's recent files give the macro name the room the table has left"],
  [
    '.item-card .title, .item-card .description',
    "a Marketplace card's title and description are cut to the card's width",
  ],
  ['.history-view .macro-name', 'a run names its macro in a column the other columns share'],
  [
    '.home-view .history-row .macro-name',
    "Home's recent history names a run's macro in a column the other columns share",
  ],
  [
    '.quick-access .tile .title',
    "a Marketplace tile on Home is a picture; its title is cut to the tile's width, whole in the tile's tooltip",
  ],
]

// The boxes of the page whose text is wider than they are while they clip it, as
// [where, text, why it is no fault or null].
function cutTexts(allowed) {
  const describe = (el) => {
    const named = el.closest('[data-testid],[data-test],[data-view]')
    const attr = named && ['data-testid', 'data-test', 'data-view'].find((a) => named.hasAttribute(a))
    const mark = named ? `[${attr}="${named.getAttribute(attr)}"] ` : ''
    const cls =
      typeof el.className === 'string' && el.className.trim() ? `.${el.className.trim().split(/\s+/).join('.')}` : ''
    return `${mark}${el.tagName.toLowerCase()}${cls}`
  }
  const found = []
  const seen = new Set()
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT)
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (!node.textContent.trim()) continue
    let el = node.parentElement
    while (el && getComputedStyle(el).display === 'inline') el = el.parentElement
    if (!el || seen.has(el)) continue
    seen.add(el)
    const style = getComputedStyle(el)
    const box = el.getBoundingClientRect()
    if (box.width === 0 || box.height === 0 || style.visibility !== 'visible') continue
    if (box.right <= 0 || box.bottom <= 0 || box.left >= innerWidth || box.top >= innerHeight) continue
    if (!['hidden', 'clip'].includes(style.overflowX)) continue
    if (el.scrollWidth <= el.clientWidth + 1) continue
    const text = el.textContent.replace(/\s+/g, ' ').trim()
    const purpose = allowed.find(([selector]) => el.matches(selector))
    // The whole text in a title, or in the page's own tooltip around the element.
    const title = el.closest('[title]')?.getAttribute('title') ?? ''
    const tooltip = title.replace(/\s+/g, ' ').trim().includes(text) || !!el.closest('.tooltip-trigger')
    const kept = purpose && style.textOverflow === 'ellipsis' && tooltip
    found.push([
      describe(el),
      text.slice(0, 80),
      kept ? purpose[1] : null,
      `${el.scrollWidth} px in ${el.clientWidth} px`,
    ])
  }
  // A table cell that clips what it holds (a badge, an icon and its text) rather than a
  // text of its own, which the walk above measures.
  for (const cell of document.querySelectorAll('td, th')) {
    if (seen.has(cell)) continue
    const style = getComputedStyle(cell)
    const box = cell.getBoundingClientRect()
    if (box.width === 0 || box.height === 0 || style.visibility !== 'visible') continue
    if (box.right <= 0 || box.bottom <= 0 || box.left >= innerWidth || box.top >= innerHeight) continue
    if (!['hidden', 'clip'].includes(style.overflowX) || cell.scrollWidth <= cell.clientWidth + 1) continue
    const text = cell.textContent.replace(/\s+/g, ' ').trim()
    if (!text) continue
    found.push([describe(cell), text.slice(0, 80), null, `${cell.scrollWidth} px in ${cell.clientWidth} px`])
  }
  // An empty field's placeholder: a field does not scroll for it, so it is measured in
  // the field's own font against the room inside its padding.
  const measure = document.createElement('canvas').getContext('2d')
  for (const field of document.querySelectorAll('input[placeholder], textarea[placeholder]')) {
    const text = field.placeholder.trim()
    const box = field.getBoundingClientRect()
    const style = getComputedStyle(field)
    if (!text || field.value || box.width === 0 || style.visibility !== 'visible') continue
    if (box.right <= 0 || box.bottom <= 0 || box.left >= innerWidth || box.top >= innerHeight) continue
    measure.font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`
    const needed = Math.ceil(measure.measureText(text).width)
    const room = field.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight)
    if (needed > room + 1)
      found.push([`${describe(field)} placeholder`, text.slice(0, 80), null, `${needed} px in ${Math.floor(room)} px`])
  }
  return found
}

export function screensIn(theme) {
  let desktop
  let browser
  const { user } = pageTools(
    () => browser,
    () => desktop,
  )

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

  before(async () => {
    note('before-all hook')
    desktop = await new Desktop().start()
    browser = await startReadyVelto(desktop)
    // Something to show: a few macros, one run of each, a long name among them.
    const names = [
      'Rapport du matin',
      'Ouvrir la messagerie',
      "Ouvrir le rapport mensuel et l'envoyer à toute l'équipe",
    ]
    for (const [i, name] of names.entries()) {
      const id = `aaaaaaaa-0000-4000-8000-00000000030${i}`
      await storeMacro(browser, id, name, [
        actionRow(`aaaaaaaa-0000-4000-8000-0000000003a${i}`, id, 0, 'wait', { duration: 1 }),
      ])
      await callOk(browser, 'execute_macro_actions_from_editor', {
        actions: [{ id: `w${i}`, action_type: 'wait', parameters: { duration: 1 } }],
        macroId: id,
        macroName: name,
      })
    }
  })

  after(async () => {
    note('after-all hook')
    await desktop?.stop()
  })

  test(`every view, ${theme}, at 800×600 and 1280×800: pictured, and no text cut off`, async () => {
    const cut = []
    await callOk(browser, 'set_setting', { key: 'theme', value: theme })
    await reloadPage(browser)
    await waitFor(() => browser.execute((t) => document.documentElement.dataset.theme === t, theme), {
      what: `the ${theme} theme`,
    })
    for (const [width, height] of SIZES) {
      await useWindowSize(width, height)
      for (const [path, name, ready, shortcut] of VIEWS) {
        await waitFor(() => browser.execute(() => !!document.querySelector('.sidebar, nav')), { what: 'the sidebar' })
        if (shortcut) {
          await browser.execute(() => document.activeElement instanceof HTMLElement && document.activeElement.blur())
          await user().key(shortcut)
        } else {
          await user().click(`[data-tour="nav-${path}"] button`)
        }
        await waitFor(() => browser.execute((s) => !!document.querySelector(s), ready), {
          what: `the view at ${path}`,
          timeout: 20000,
        })
        // The pointer is taken off the sidebar, whose hover would be in the picture.
        await user().moveTo({ selector: '#main-content', fx: 0.98, fy: 0.98, covered: true })
        await waitFor(
          async () => (await browser.execute(() => document.querySelectorAll('.toast__message').length)) === 0,
          {
            what: 'the toasts gone',
            timeout: 20000,
            interval: 500,
          },
        )
        await screenshot(browser, `screens-${name}-${theme}-${width}x${height}`)
        for (const [where, text, purpose, sizes] of await browser.execute(cutTexts, CUT_ON_PURPOSE)) {
          if (!purpose) cut.push(`${name} ${width}×${height} ${theme}: ${where} "${text}" (${sizes})`)
        }
        if (path === '/settings') {
          await user().key('Escape')
          await waitFor(() => browser.execute(() => !document.querySelector('.settings-view__dialog')), {
            what: 'Settings to close',
          })
        }
      }
    }
    assert.deepEqual([...new Set(cut)], [], 'texts cut off')
  })
}
