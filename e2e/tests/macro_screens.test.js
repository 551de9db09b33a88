// Screenshots of the library and the editor, light and dark, 800×600 and maximised, in
// /tmp/shots/, with the name column kept readable.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { waitFor } from '../lib/fixture.js'
import { actionRow } from '../lib/macros.js'
import { clientWindowByTitle } from '../lib/x11.js'
import { editorTools } from '../lib/editor.js'
import { macroEditorSuite } from '../lib/macro_suite.js'
import { reloadPage } from '../lib/page.js'

const s = macroEditorSuite()
const { count, click, clickOk, user, goToMacros } = s.tools
const { showLibrary } = editorTools(s.tools)
const { call, store, libraryNames, openByName, shot } = s

test('screenshots of the library and the editor, light and dark, 800×600 and maximised', async () => {
  // Rows of its own, so that the pictures do not depend on what the tests before left.
  await goToMacros()
  const report = 'aaaaaaaa-0000-4000-8000-000000000051'
  await store(report, 'Rapport', {
    favorite: true,
    actions: [
      actionRow('aaaaaaaa-0000-4000-8000-0000000000e1', report, 0, 'left_click', {
        button: 'left',
        clickType: 'simple',
        clickPhase: 'complete',
        x: 640,
        y: 400,
        modifiers: [],
      }),
      actionRow('aaaaaaaa-0000-4000-8000-0000000000e2', report, 1, 'delay', { duration: 1000, unit: 'ms' }),
      actionRow('aaaaaaaa-0000-4000-8000-0000000000e3', report, 2, 'key_category', {
        inputType: 'key',
        capturedKey: 'KeyQ:q',
      }),
    ],
  })
  await store('aaaaaaaa-0000-4000-8000-000000000052', "Ouvrir le rapport mensuel et l'envoyer à toute l'équipe", {
    updated: Date.now(),
  })
  await reloadPage(s.browser)
  await goToMacros()
  await openByName('Rapport')
  const id = await waitFor(() => clientWindowByTitle(s.desktop, 'Velto'), { what: 'the main X window' })
  for (const theme of ['light', 'dark']) {
    await call('set_setting', { key: 'theme', value: theme })
    await reloadPage(s.browser)
    await waitFor(() => s.browser.execute((t) => document.documentElement.dataset.theme === t, theme), {
      what: `the ${theme} theme`,
    })
    for (const size of ['800x600', 'max']) {
      if (size === 'max') {
        await s.desktop.run('xdotool', ['windowsize', id, '100%', '100%'])
      } else {
        await s.desktop.run('xdotool', ['windowsize', '--sync', id, '800', '600'])
      }
      await goToMacros()
      await showLibrary()
      await waitFor(
        async () => {
          if ((await libraryNames()).length > 0) return true
          await shot('macroeditor-waiting-for-rows')
          await click('[data-testid="library-history"]')
          await click('[data-testid="library-macros"]')
          return false
        },
        { what: 'library rows', interval: 1000 },
      )
      await shot(`macroeditor-library-${theme}-${size}`)
      // The name stays readable: the other columns give way before it does.
      const header = await s.browser.execute(
        () => document.querySelector('[data-library-name-header]')?.getBoundingClientRect().width ?? 0,
      )
      assert.ok(header >= 160, `the name column is ${header}px wide at ${size}`)
      // A name is cut only when it is longer than a readable width.
      const squeezed = await s.browser.execute(() =>
        [...document.querySelectorAll('[data-library-name-cell] .name')]
          .filter((n) => n.scrollWidth > n.clientWidth && n.clientWidth < 120)
          .map((n) => `${n.textContent} (${n.clientWidth}px)`),
      )
      assert.deepEqual(squeezed, [], `names squeezed at ${size}`)
      const tabs = await count('[data-testid="macro-tab"]')
      if (tabs > 0) {
        const tab = await s.browser.execute(() =>
          Math.max(
            0,
            [...document.querySelectorAll('[data-testid="macro-tab"]')].findIndex((t) =>
              t.textContent.includes('Rapport'),
            ),
          ),
        )
        await clickOk('[data-testid="macro-tab"]', { index: tab })
        await waitFor(() => count('[data-testid="run-button"]'), { what: 'the editor' })
        await shot(`macroeditor-editor-${theme}-${size}`)
        if (size === 'max') {
          await clickOk('[data-testid="add-action"]')
          await waitFor(() => count('[data-action="mouse-actions"]'), { what: 'the catalogue' })
          await clickOk('[data-action="system-windows"]')
          await waitFor(async () => (await count('.radial-seg.visible')) === 11, {
            what: 'the seven entries and the four system sub-entries shown',
          })
          await shot(`macroeditor-catalogue-${theme}`)
          // Beside the catalogue, on the empty backdrop.
          await user().click({ selector: '[data-testid="radial-backdrop"]', fx: 0.03, fy: 0.97 })
          await clickOk('[data-testid="recent-files"]')
          await waitFor(() => count('[data-card="blank"]'), { what: 'the create dialog' })
          await shot(`macroeditor-create-${theme}`)
          await user().key('Escape')
          await waitFor(async () => (await count('[data-card="blank"]')) === 0, { what: 'the create dialog to close' })
        }
      }
    }
  }
})
