// The list editor used by hand on a 1920 × 1080 screen, its window maximised: every
// gesture is real X input at the element's place on the screen. A delay's value edited
// with the overlay shown, a row's menu and its closing, and keys held by the key capture
// dialog.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { waitFor } from '../lib/fixture.js'

import { editorTools } from '../lib/editor.js'
import { largeScreenVelto } from '../lib/large_screen.js'
import { reloadPage } from '../lib/page.js'
const s = largeScreenVelto({ tour: false })
const { count, texts, clickOk, user } = s.tools
const { pickFromCatalogue, hoverRow, delayInGap, newMacro, editorWith } = editorTools(s.tools)
const { call, shot } = s

// Clicks the label of delay `index` and tells whether its editor opened.
async function clickDelayLabel(index) {
  await clickOk('[data-test="delay-label"]', { index })
  return waitFor(() => count('[data-test="delay-menu"]'), {
    what: 'the delay editor to open on a real click',
    timeout: 5000,
  })
    .then(() => true)
    .catch(() => false)
}

const DELAYS = [
  ['after the last row', 1, 0],
  ['between two rows', 2, 0],
]

for (const [where, rows, gapRow] of DELAYS) {
  test(`a delay ${where} opens its editor on a click, with the overlay shown on a 1920 × 1080 screen`, async () => {
    await call('show_macro_overlay', { focus: false })
    await newMacro()
    await pickFromCatalogue('[data-testid="add-action"]', 'mouse-actions', 'left-click')
    if (rows === 2) await pickFromCatalogue('[data-testid="add-action"]', 'simple-keyboard', 'key-category')
    await waitFor(async () => (await count('[data-test="action-row"]')) === rows, { what: `${rows} rows` })
    await delayInGap(gapRow, 'bottom')
    const opened = await clickDelayLabel(0)
    if (!opened) await shot(`delay-${rows}`)
    assert.ok(opened, `the delay ${where} did not open its editor`)
    // Its value typed in the editor is what the bar then shows.
    await user().fill('[data-test="delay-seconds"]', '2')
    await user().key('Escape')
    await waitFor(async () => (await count('[data-test="delay-menu"]')) === 0, {
      what: 'the delay editor to close',
    }).catch(() => user().click({ selector: '[data-test="action-row"]', index: 0, fx: 0.9, covered: true }))
    await waitFor(async () => (await texts('[data-test="delay-label"]'))[0]?.startsWith('2'), {
      what: 'the new value on the bar',
    })
  })
}

test("a row's More actions menu closes after Delete, after Escape and after a click elsewhere", async () => {
  await newMacro()
  for (let i = 0; i < 3; i++) await pickFromCatalogue('[data-testid="add-action"]', 'mouse-actions', 'left-click')
  await waitFor(async () => (await count('[data-test="action-row"]')) === 3, { what: 'three rows' })
  const open = async () => {
    await hoverRow(0)
    await clickOk('[data-test="action-row"] [data-test="row-more"]', { index: 0 })
    await waitFor(() => count('[data-test="row-menu"]'), { what: 'the row menu' })
  }
  const closed = (what) =>
    waitFor(async () => (await count('[data-test="row-menu"]')) === 0, {
      what: `the row menu to close ${what}`,
      timeout: 5000,
    })
      .then(() => null)
      .catch(() => what)
  const left = []
  await open()
  await clickOk('[data-test="row-menu"] [data-test="menu-delete"]')
  await waitFor(async () => (await count('[data-test="action-row"]')) === 2, { what: 'the row deleted' })
  left.push(await closed('after Delete'))
  await user().key('Escape')
  await waitFor(async () => (await count('[data-test="row-menu"]')) === 0, { what: 'no menu', timeout: 5000 }).catch(
    () => {},
  )

  await open()
  await user().key('Escape')
  left.push(await closed('after Escape'))
  await user().click({ selector: '.macro-editor-view', fx: 0.5, fy: 0.97, covered: true })

  await open()
  // A click on the editor's empty part, away from the row and its menu.
  await user().click({ selector: '.macro-editor-view', fx: 0.5, fy: 0.97, covered: true })
  left.push(await closed('after a click elsewhere'))
  assert.deepEqual(left.filter(Boolean), [], 'the menu stayed open')
})

// With saving by hand only, an edit stays unsaved until the user saves: Ctrl+S in the key
// capture dialog must leave it so (the tab's unsaved marker shown, the stored row as it
// was), while the same keys in the editor save it. How long the editor takes to save on
// Ctrl+S is measured first, so that the dialog is given the same time, thrice over, to
// show a save it should not make.
test('Ctrl+S pressed in the key capture dialog is captured there and does not save the macro', async () => {
  await call('set_setting', { key: 'autoSave.mode', value: 'manual' })
  await reloadPage(s.browser)
  try {
    await editorWith('simple-keyboard', 'key-category', '.keyboard-action-editor')
    const macroId = await s.browser.execute(
      () => document.querySelector('[data-testid="macro-tab"][aria-selected="true"]')?.dataset.macroId ?? null,
    )
    assert.ok(macroId, 'the new tab names its macro')
    const storedRow = async () => (await call('get_macro_with_actions', { macroId })).actions?.[0]?.parameters ?? null
    const marked = () => count('[data-testid="macro-tab"][aria-selected="true"] [data-testid="tab-modified"]')
    await waitFor(marked, { what: 'the unsaved marker on the new tab' })
    assert.equal(await storedRow(), null, 'the new row was stored before any save')

    const started = Date.now()
    await user().key('ctrl+s')
    await waitFor(async () => !(await marked()) && (await storedRow()) !== null, {
      what: 'Ctrl+S in the editor to save the row',
    })
    const saveTook = Date.now() - started

    // An edit left unsaved: the row becomes a key combination.
    await clickOk('.input-type-choice [data-value="combination"]')
    await waitFor(marked, { what: 'the unsaved marker after the edit' })
    const before = await storedRow()
    await waitFor(() => count('.key-capture-button'), { what: 'the capture button' })
    await clickOk('.key-capture-button')
    await waitFor(() => count('.key-capture-modal'), { what: 'the capture dialog' })
    await user().key('ctrl+s')
    const shown = () =>
      s.browser.execute(() => document.querySelector('.key-capture-modal .display-text')?.textContent.trim() ?? null)
    await waitFor(async () => (await shown()) === 'Ctrl + S', { what: 'the dialog to capture Ctrl+S' })
    assert.equal(await count('.key-capture-modal'), 1, 'the dialog stays open')
    const savedFromDialog = await waitFor(async () => !(await marked()) || (await storedRow()) !== before, {
      what: 'a save',
      timeout: Math.max(3000, 3 * saveTook),
    })
      .then(() => true)
      .catch(() => false)
    assert.equal(savedFromDialog, false, 'Ctrl+S in the capture dialog saved the macro')
    await user().key('Escape')
    await waitFor(async () => (await count('.key-capture-modal')) === 0, { what: 'the dialog to close' })
    assert.ok(await marked(), 'the edit is no longer marked unsaved')
    assert.equal(await storedRow(), before, 'the stored row changed')
  } finally {
    await call('set_setting', { key: 'autoSave.mode', value: 'auto' })
    await reloadPage(s.browser)
  }
})
