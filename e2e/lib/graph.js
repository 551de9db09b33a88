// The node view's gestures shared by its test files: the nodes on the canvas, a macro
// opened through the library's search, and a node added from an add button's palette.
import { waitFor } from './fixture.js'
import { onReadyVelto, pageTools, screenshot } from './page.js'

export function graphTools(current, currentDesktop) {
  const { count, click, clickOk, user, goToMacros } = pageTools(current, currentDesktop)
  const browser = { execute: (...args) => current().execute(...args) }
  // The nodes on the canvas as [id, kind, state]. The canvas draws only what is in view,
  // so the view is fitted to the whole graph first.
  const canvasNodes = async () => {
    await click('[data-testid="graph-fit"]')
    return browser.execute(() =>
      [...document.querySelectorAll('[data-testid="graph-node"]')].map((n) => [
        n.dataset.nodeId,
        n.dataset.kind,
        n.dataset.state ?? null,
      ]),
    )
  }

  const shot = (name) => screenshot(current(), name)

  // Finds the macro through the library's search and opens its tab.
  async function openMacro(name) {
    await goToMacros()
    await waitFor(() => count('.macro-editor-view[data-ready="true"]'), { what: 'the saved tabs restored' })
    await waitFor(
      async () => {
        const active = await browser.execute(
          () =>
            document
              .querySelector('[data-testid="macro-tab"][aria-selected="true"] [data-testid="tab-name"]')
              ?.textContent.trim() ?? null,
        )
        if (active === name) return true
        await click('[data-testid="library-tab"]')
        await click('[data-testid="library-macros"]')
        const search = '[data-library-search] input, input[data-library-search]'
        if (!(await count(search))) return false
        if ((await browser.execute((s) => document.querySelector(s).value, search)) !== name)
          await user().fill(search, name)
        const row = '[data-macro] .name'
        if (
          await browser.execute(
            (s, n) => [...document.querySelectorAll(s)].some((r) => r.textContent.trim() === n),
            row,
            name,
          )
        ) {
          await user().click({ selector: row, text: name })
        }
        return false
      },
      { what: `the tab of ${name}`, interval: 400, timeout: 20000 },
    )
  }

  // Opens the palette of an add button and picks a type, opening the palette's groups one
  // after the other (one is open at a time) until the type shows.
  async function addFromButton(buttonSelector, type) {
    await waitFor(() => count(buttonSelector), { what: `the add button ${buttonSelector}` })
    await clickOk(buttonSelector)
    await waitFor(() => count('[data-palette-panel]'), { what: 'the palette' })
    const item = `[data-palette-panel] [data-testid="palette-item"][data-type="${type}"]`
    const groups = await count('[data-palette-panel] [data-testid="palette-group"]')
    for (let i = 0; i < groups && !(await count(item)); i++) {
      const group = '[data-palette-panel] [data-testid="palette-group"]'
      if (
        !(await browser.execute(
          (s, index) => document.querySelectorAll(s)[index].getAttribute('aria-expanded') === 'true',
          group,
          i,
        ))
      ) {
        await clickOk(group, { index: i })
      }
      await waitFor(
        () =>
          browser.execute(
            (index) =>
              document
                .querySelectorAll('[data-palette-panel] [data-testid="palette-group"]')
                [index]?.getAttribute('aria-expanded') === 'true',
            i,
          ),
        {
          what: `palette group ${i} open`,
        },
      )
    }
    if (!(await count(item))) await shot('graph-debug-palette')
    await clickOk(item)
  }

  return { count, click, clickOk, user, canvasNodes, openMacro, addFromButton, shot }
}

// A test file's own desktop with Velto started on it, and the node view's gestures there:
// the desktop and the browser are the returned object's, once its before hook has run.
export function graphSuite() {
  const s = onReadyVelto({})
  return Object.assign(
    s,
    graphTools(
      () => s.browser,
      () => s.desktop,
    ),
  )
}
