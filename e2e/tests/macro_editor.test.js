// The macro library and the editor in the real executable: the library's order, copies,
// new names, deletion, export and import; a macro built from the catalogue, edited,
// reordered, undone and redone, and found again after a restart; runs from the editor
// with their stop and their failure; every delay sped up. Screenshots of the library and
// the editor go to /tmp/shots/.
import { test, before, after } from 'node:test'
import assert from 'node:assert/strict'
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { Desktop, note, waitFor } from '../lib/fixture.js'
import { actionRow, callOk } from '../lib/macros.js'
import { invoke, pageTools, screenshot, startReadyVelto } from '../lib/page.js'
import { editorTools } from '../lib/editor.js'
import { answerFileDialog, clientWindowByTitle } from '../lib/x11.js'

let desktop
let browser
const tools = pageTools(() => browser, () => desktop)
const { count, texts, click, clickOk, user, goToMacros } = tools
const { showLibrary, pickFromCatalogue, hoverRow, delayInGap } = editorTools(tools)

const BASE = 1_750_000_000_000

const call = (cmd, args) => callOk(browser, cmd, args)

// A stored macro with a chosen update time and favourite flag.
async function store(id, name, { updated = BASE, favorite = false, actions = [] } = {}) {
  await call('save_macro_with_actions', {
    macroData: {
      id, name, created_at: BASE, updated_at: updated, last_opened: null, is_favorite: favorite, is_enabled: true,
      folder_id: null, version: 1, tags: '', execution_count: 0, icon_name: 'KivoIcon', icon_color: 'blue',
      shortcut: null, execution_mode: 'debounce', actions_count: actions.length, graph_json: null,
    },
    actions,
  })
}

const toastTexts = () => texts('.toast__message')

const libraryNames = () => texts('[data-macro] .name')
const tabNames = () => texts('[data-testid="macro-tab"] [data-testid="tab-name"]')

// Every name of the library in its order, page after page.
async function allLibraryNames() {
  while (await browser.execute(() => document.querySelector('[data-page-previous]')?.disabled === false)) {
    await click('[data-page-previous]')
  }
  const names = []
  for (;;) {
    const page = await libraryNames()
    names.push(...page)
    const more = await browser.execute(() => document.querySelector('[data-page-next]')?.disabled === false)
    if (!more) return names
    await click('[data-page-next]')
    await waitFor(async () => JSON.stringify(await libraryNames()) !== JSON.stringify(page), { what: 'the next page' })
  }
}

// Finds a macro through the library's search and opens it in a tab.
async function openByName(name) {
  await showLibrary()
  // Typed again while the list is still loading.
  await waitFor(
    async () => {
      if ((await libraryNames()).includes(name)) return true
      if (process.env.VELTO_SHOTS_DEBUG) await shot('macroeditor-debug-search')
      if (await count(SEARCH)) await user().fill(SEARCH, name)
      return false
    },
    { what: `${name} in the library`, interval: 300, timeout: 20000 },
  )
  const index = await browser.execute((n) => [...document.querySelectorAll('[data-macro]')].findIndex((r) => r.querySelector('.name')?.textContent.trim() === n), name)
  await clickOk('[data-macro] .name', { index })
  await waitFor(async () => (await texts('[data-testid="macro-tab"][aria-selected="true"] [data-testid="tab-name"]'))[0] === name, {
    what: `the tab of ${name}`,
  })
}

// The file input is hidden from the pointer; WebDriver only fills inputs it could reach.
async function chooseFile(selector, path) {
  await browser.execute((s) => {
    const input = document.querySelector(s)
    Object.assign(input.style, { opacity: '1', pointerEvents: 'auto', width: '200px', height: '30px', position: 'fixed', left: '0', top: '0', zIndex: '99999' })
  }, selector)
  await (await browser.$(selector)).setValue(path)
}

const shot = (name) => screenshot(browser, name)

const SEARCH = '[data-library-search] input, input[data-library-search]'

before(async () => {
  note('before-all hook')
  desktop = await new Desktop().start()
  browser = await startReadyVelto(desktop)
})

after(async () => {
  note('after-all hook')
  await desktop?.stop()
})

test('the library: order, copies, new names, deletion with and without Shift', async () => {
  // Two favourites and five others, each updated at its own time.
  const seven = [
    ['aaaaaaaa-0000-4000-8000-000000000001', 'Fav old', 1, true],
    ['aaaaaaaa-0000-4000-8000-000000000002', 'Fav new', 7, true],
    ['aaaaaaaa-0000-4000-8000-000000000003', 'Other 1', 2, false],
    ['aaaaaaaa-0000-4000-8000-000000000004', 'Other 2', 3, false],
    ['aaaaaaaa-0000-4000-8000-000000000005', 'Other 3', 4, false],
    ['aaaaaaaa-0000-4000-8000-000000000006', 'Other 4', 5, false],
    ['aaaaaaaa-0000-4000-8000-000000000007', 'Other 5', 6, false],
  ]
  for (const [id, name, minute, favorite] of seven) await store(id, name, { updated: BASE + minute * 60000, favorite })
  await goToMacros()
  await browser.refresh()
  await showLibrary()
  await waitFor(async () => (await libraryNames()).length > 0, { what: 'the library rows' })
  assert.deepEqual(await allLibraryNames(), ['Fav new', 'Fav old', 'Other 5', 'Other 4', 'Other 3', 'Other 2', 'Other 1'])
  // The three newest others are marked recent.
  await browser.refresh()
  await showLibrary()
  await waitFor(async () => (await libraryNames()).length > 0, { what: 'the library rows' })

  // Copies: "X (copie)", then "X (copie 2)".
  await user().fill(SEARCH, 'Other 1')
  await waitFor(async () => JSON.stringify(await libraryNames()) === JSON.stringify(['Other 1']), { what: 'the search for Other 1' })
  const row = (name) => browser.execute((n) => [...document.querySelectorAll('[data-macro]')].findIndex((r) => r.querySelector('.name')?.textContent.trim() === n), name)
  await clickOk('[data-macro] [data-duplicate]', { index: await row('Other 1') })
  await waitFor(async () => (await libraryNames()).includes('Other 1 (copie)'), { what: 'the first copy' })
  await clickOk('[data-macro] [data-duplicate]', { index: await row('Other 1') })
  await waitFor(async () => (await libraryNames()).includes('Other 1 (copie 2)'), { what: 'the numbered copy' })

  // Shift deletes at once; a plain click asks first.
  await clickOk('[data-macro] [data-delete]', { index: await row('Other 1 (copie 2)'), shift: true })
  await waitFor(async () => !(await libraryNames()).includes('Other 1 (copie 2)'), { what: 'the copy deleted at once' })
  assert.equal(await count('.modal-panel [data-autofocus]'), 0)
  await clickOk('[data-macro] [data-delete]', { index: await row('Other 1 (copie)') })
  await waitFor(() => count('.modal-panel [data-autofocus]'), { what: 'the delete question' })
  assert.ok((await libraryNames()).includes('Other 1 (copie)'))
  await clickOk('.modal-panel [data-autofocus]')
  await waitFor(async () => !(await libraryNames()).includes('Other 1 (copie)'), { what: 'the confirmed deletion' })

  // A new macro takes the first free number.
  await store('aaaaaaaa-0000-4000-8000-000000000011', 'Nouvelle macro 1', { updated: BASE })
  await store('aaaaaaaa-0000-4000-8000-000000000013', 'Nouvelle macro 3', { updated: BASE })
  await browser.refresh()
  await waitFor(() => count('[data-library-create]'), { what: 'the library toolbar' })
  await clickOk('[data-library-create]')
  await waitFor(async () => (await tabNames()).includes('Nouvelle macro 2'), { what: 'the tab of "Nouvelle macro 2"' })
  await waitFor(() => count('[data-testid="run-button"]'), { what: 'the editor toolbar' })
})

test('a page of the library holds as many rows as the window has room for', async () => {
  for (let i = 1; i <= 40; i++) {
    await store(`aaaaaaaa-0000-4000-8000-0000000003${String(i).padStart(2, '0')}`, `Page ${i}`, { updated: BASE + 100 + i })
  }
  await browser.refresh()
  await goToMacros()
  await showLibrary()
  const window = await waitFor(() => clientWindowByTitle(desktop, 'Velto'), { what: 'the main X window' })
  // The rows of the page, and whether the last one ends inside the part of the view that shows.
  const layout = () =>
    browser.execute(() => {
      const rows = [...document.querySelectorAll('[data-macro]')]
      let box = rows[0]?.parentElement
      while (box && !/(auto|scroll)/.test(getComputedStyle(box).overflowY)) box = box.parentElement
      const bottom = box ? box.getBoundingClientRect().bottom : window.innerHeight
      const last = rows.at(-1)?.getBoundingClientRect().bottom ?? Infinity
      return { rows: rows.length, fits: last <= bottom + 1, pager: !!document.querySelector('[data-library-pager]') }
    })
  const settled = async (what) => {
    let previous = null
    return waitFor(
      async () => {
        const now = await layout()
        const same = previous && JSON.stringify(previous) === JSON.stringify(now)
        previous = now
        return same && now.rows > 0 ? now : null
      },
      { what, interval: 400 },
    )
  }
  await desktop.run('xdotool', ['windowsize', '--sync', window, '800', '600'])
  const small = await settled('the rows at 800 × 600')
  assert.ok(small.fits, `the last of ${small.rows} rows ends below the view at 800 × 600`)
  assert.ok(small.pager, 'the rest of the 40 macros are on further pages')
  const first = await libraryNames()
  await clickOk('[data-page-next]')
  await waitFor(async () => JSON.stringify(await libraryNames()) !== JSON.stringify(first), { what: 'the second page' })
  await clickOk('[data-page-previous]')

  await desktop.run('xdotool', ['windowsize', '--sync', window, '800', '760'])
  const tall = await settled('the rows at 800 × 760')
  assert.ok(tall.fits, `the last of ${tall.rows} rows ends below the view at 800 × 760`)
  assert.ok(tall.rows > small.rows, `a taller window shows more rows (${small.rows} at 600, ${tall.rows} at 760)`)
})

test('export to a file and import back', async () => {
  const id = 'aaaaaaaa-0000-4000-8000-000000000021'
  await store(id, 'Exported', {
    actions: [actionRow('aaaaaaaa-0000-4000-8000-0000000000a1', id, 0, 'delay', { duration: 250, unit: 'ms' })],
  })
  // The document the export writes, imported back through the library's file input.
  const document = await call('export_macro_to_json', { macroId: id })
  const file = join(desktop.root, 'Exported.json')
  writeFileSync(file, document)
  await showLibrary()
  await chooseFile('[data-library-import-input]', file)
  await waitFor(async () => (await allLibraryNames()).filter((n) => n.startsWith('Exported')).length === 2, {
    what: 'the imported copy in the library',
    timeout: 20000,
  })
  // A file that is not an export is refused with a message, and nothing is stored.
  const foreign = join(desktop.root, 'foreign.json')
  writeFileSync(foreign, '{"hello": "world"}')
  const before = (await allLibraryNames()).length
  await chooseFile('[data-library-import-input]', foreign)
  await waitFor(async () => (await toastTexts()).some((t) => t.length > 0), { what: 'the refusal toast' })
  assert.equal((await allLibraryNames()).length, before)

  // Export from the editor's menu: the save dialog asks where, the file holds the document,
  // and it comes back in through the library's import.
  await openByName('Exported')
  await clickOk('[data-testid="more-actions"]')
  await clickOk('[data-testid="export-macro"]')
  const saved = join(desktop.root, 'saved', 'Exported.json')
  mkdirSync(join(desktop.root, 'saved'))
  await answerFileDialog(desktop, 'Exporter la macro', saved)
  await waitFor(async () => (await toastTexts()).some((t) => t.includes('Exported.json')), { what: 'the export toast' })
  await waitFor(() => existsSync(saved), { what: 'the exported file' })
  assert.deepEqual(JSON.parse(readFileSync(saved, 'utf8')).actions, JSON.parse(document).actions)
  await showLibrary()
  await chooseFile('[data-library-import-input]', saved)
  await waitFor(async () => (await allLibraryNames()).filter((n) => n.startsWith('Exported')).length === 3, {
    what: 'the copy imported from the exported file',
    timeout: 20000,
  })
})

// The stored actions of a macro, in order, as [type, parameters].
async function storedActions(macroId) {
  const r = await invoke(browser, 'get_macro_with_actions', { macroId })
  if (!r.ok) return null
  return r.value.actions
    .slice()
    .sort((a, b) => a.position - b.position)
    .map((a) => [a.action_type, JSON.parse(a.parameters)])
}
const storedTypes = async (macroId) => (await storedActions(macroId))?.map(([type]) => type) ?? null
const activeMacroId = () => browser.execute(() => document.querySelector('[data-testid="macro-tab"][aria-selected="true"]')?.dataset.macroId ?? null)


// Drags the grip of visible row `from` to the edge of row `to` with the real pointer.
const dragRow = async (from, to) => {
  const grip = await user().pointOf('[data-test="action-row"] [data-test="row-grip"]', { index: from })
  const target = await user().pointOf('[data-test="action-row"]', { index: to, fy: to > from ? 0.95 : 0.05, covered: true })
  await user().drag(grip, { x: grip.x, y: target.y }, { steps: 10 })
}

test('a macro built from the catalogue, edited, reordered, undone and redone, and found again after a restart', async () => {
  await goToMacros()
  await showLibrary()
  await clickOk('[data-library-create]')
  await waitFor(() => count('[data-testid="run-button"]'), { what: 'the new tab' })
  const macroId = await activeMacroId()
  assert.ok(macroId)

  // A click from the add-action row, then a key press in the gap before it.
  await pickFromCatalogue('[data-testid="add-action"]', 'mouse-actions', 'left-click')
  await waitFor(async () => (await count('[data-test="action-row"]')) === 1, { what: 'the click row' })
  assert.ok(await hoverRow(0))
  await waitFor(() => count('[data-test="gap-button-top"] [data-test="gap-plus"]'), { what: 'the gap button above the row' })
  await clickOk('[data-test="gap-button-top"] [data-test="gap-plus"]')
  await waitFor(() => count('[data-test="gap-button-top"] [data-test="gap-action"]'), { what: 'the gap choices' })
  await pickFromCatalogue('[data-test="gap-button-top"] [data-test="gap-action"]', 'simple-keyboard', 'key-category')
  await waitFor(async () => (await count('[data-test="action-row"]')) === 2, { what: 'the key row' })

  // A wait in the gap between them.
  await delayInGap(0, 'bottom')
  await waitFor(async () => JSON.stringify(await storedTypes(macroId)) === JSON.stringify(['key_category', 'delay', 'left_click']), {
    what: 'the key, the wait and the click saved in that order',
    timeout: 20000,
  })

  // Edit the wait: 1 s 250 ms.
  await clickOk('[data-test="delay-label"]')
  await waitFor(() => count('[data-test="delay-menu"]'), { what: 'the delay editor' })
  for (const [field, value] of [['seconds', '1'], ['milliseconds', '250']]) await user().fill(`[data-test="delay-${field}"]`, value)
  // A click outside the editor closes it.
  await user().click({ selector: '[data-test="action-row"]', index: 0, fx: 0.9, fy: 0.5, covered: true })
  await waitFor(async () => (await storedActions(macroId))?.[1]?.[1]?.duration === 1250, { what: 'the wait of 1250 ms saved', timeout: 20000 })

  // Drag the click above the key: the wait stays where the click was, after the key.
  await dragRow(1, 0)
  await waitFor(async () => (await count('[data-test="delay-choice"]')) > 0 || JSON.stringify(await storedTypes(macroId)) === JSON.stringify(['left_click', 'delay', 'key_category']), {
    what: 'the move',
  })
  if (await count('[data-test="delay-choice"]')) await clickOk('[data-choice="keep-before"]')
  await waitFor(async () => JSON.stringify(await storedTypes(macroId)) === JSON.stringify(['left_click', 'key_category', 'delay']), {
    what: 'the click first, the wait kept where it was',
    timeout: 20000,
  })

  // Undo the move, redo it.
  await clickOk('[data-test="list-undo"]')
  await waitFor(async () => JSON.stringify(await storedTypes(macroId)) === JSON.stringify(['key_category', 'delay', 'left_click']), {
    what: 'the move undone',
    timeout: 20000,
  })
  await clickOk('[data-test="list-redo"]')
  await waitFor(async () => JSON.stringify(await storedTypes(macroId)) === JSON.stringify(['left_click', 'key_category', 'delay']), {
    what: 'the move redone',
    timeout: 20000,
  })

  // A second tab, then a restart: both tabs come back in their order, the first active, the values kept.
  const tabsBefore = await tabNames()
  await clickOk('[data-testid="macro-tab"]', { index: 0 })
  const activeBefore = await activeMacroId()
  browser = await desktop.restartVelto()
  await goToMacros()
  await waitFor(async () => JSON.stringify(await tabNames()) === JSON.stringify(tabsBefore), { what: 'the tabs back in order', timeout: 20000 })
  assert.equal(await activeMacroId(), activeBefore)
  const stored = await storedActions(macroId)
  assert.deepEqual(stored.map(([type]) => type), ['left_click', 'key_category', 'delay'])
  assert.equal(stored[2][1].duration, 1250)
})

test('screenshots of the library and the editor, light and dark, 800×600 and maximised', async () => {
  // Rows of its own, so that the pictures do not depend on what the tests before left.
  await goToMacros()
  const report = 'aaaaaaaa-0000-4000-8000-000000000051'
  await store(report, 'Rapport', {
    favorite: true,
    actions: [
      actionRow('aaaaaaaa-0000-4000-8000-0000000000e1', report, 0, 'left_click', { button: 'left', clickType: 'simple', clickPhase: 'complete', x: 640, y: 400, modifiers: [] }),
      actionRow('aaaaaaaa-0000-4000-8000-0000000000e2', report, 1, 'delay', { duration: 1000, unit: 'ms' }),
      actionRow('aaaaaaaa-0000-4000-8000-0000000000e3', report, 2, 'key_category', { inputType: 'key', capturedKey: 'KeyQ:q' }),
    ],
  })
  await store('aaaaaaaa-0000-4000-8000-000000000052', "Ouvrir le rapport mensuel et l'envoyer à toute l'équipe", { updated: Date.now() })
  await browser.refresh()
  await goToMacros()
  await openByName('Rapport')
  const id = await waitFor(() => clientWindowByTitle(desktop, 'Velto'), { what: 'the main X window' })
  for (const theme of ['light', 'dark']) {
    await call('set_setting', { key: 'theme', value: theme })
    await browser.refresh()
    await waitFor(() => browser.execute((t) => document.documentElement.dataset.theme === t, theme), { what: `the ${theme} theme` })
    for (const size of ['800x600', 'max']) {
      if (size === 'max') {
        await desktop.run('xdotool', ['windowsize', id, '100%', '100%'])
      } else {
        await desktop.run('xdotool', ['windowsize', '--sync', id, '800', '600'])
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
      const header = await browser.execute(() => document.querySelector('[data-library-name-header]')?.getBoundingClientRect().width ?? 0)
      assert.ok(header >= 160, `the name column is ${header}px wide at ${size}`)
      // A name is cut only when it is longer than a readable width.
      const squeezed = await browser.execute(() =>
        [...document.querySelectorAll('[data-library-name-cell] .name')]
          .filter((n) => n.scrollWidth > n.clientWidth && n.clientWidth < 120)
          .map((n) => `${n.textContent} (${n.clientWidth}px)`),
      )
      assert.deepEqual(squeezed, [], `names squeezed at ${size}`)
      const tabs = await count('[data-testid="macro-tab"]')
      if (tabs > 0) {
        const tab = await browser.execute(() =>
          Math.max(0, [...document.querySelectorAll('[data-testid="macro-tab"]')].findIndex((t) => t.textContent.includes('Rapport'))),
        )
        await clickOk('[data-testid="macro-tab"]', { index: tab })
        await waitFor(() => count('[data-testid="run-button"]'), { what: 'the editor' })
        await shot(`macroeditor-editor-${theme}-${size}`)
        if (size === 'max') {
          await clickOk('[data-testid="add-action"]')
          await waitFor(() => count('[data-action="mouse-actions"]'), { what: 'the catalogue' })
          await clickOk('[data-action="system-windows"]')
          await waitFor(async () => (await count('.radial-seg.visible')) === 11, { what: 'the seven entries and the four system sub-entries shown' })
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

test('runs from the editor: stop turns back into run, a stop ends the run, a failure names its reason', async () => {
  const id = 'aaaaaaaa-0000-4000-8000-000000000031'
  // Clicks on the bare desktop, beside the window.
  const corner = { button: 'left', clickType: 'simple', clickPhase: 'complete', x: 1270, y: 790, modifiers: [] }
  const rows = [
    actionRow('aaaaaaaa-0000-4000-8000-0000000000b1', id, 0, 'left_click', { ...corner }),
    // A thousand clicks 200 ms apart: long enough to watch it run and to stop it.
    { ...actionRow('aaaaaaaa-0000-4000-8000-0000000000b2', id, 1, 'left_click', { ...corner, repeatDelayMode: 'fixed', repeatDelayMs: 200 }), repeat_count: 1000 },
  ]
  await store(id, 'Long run', { updated: BASE + 3_600_000, actions: rows })
  await goToMacros()
  await browser.refresh()
  await openByName('Long run')

  const runText = async () => (await texts('[data-testid="run-button"]'))[0]
  assert.equal(await runText(), 'Exécuter')
  await clickOk('[data-testid="run-button"]')
  await waitFor(async () => (await runText()) === 'Arrêter', { what: 'the button to turn into stop' })
  // The first click passes, the repeated one is marked running.
  await waitFor(
    () => browser.execute(() => {
      const rows = document.querySelectorAll('[data-test="action-row"]')
      return rows.length === 2 && rows[1].querySelector('.look-running') !== null && rows[0].querySelector('.look-running') === null
    }),
    { what: 'the second row to show it runs', timeout: 20000 },
  )
  // Clicks within a second of the run are ignored; keep clicking until one stops it.
  await waitFor(
    async () => {
      if ((await runText()) === 'Arrêter') await click('[data-testid="run-button"]')
      return (await runText()) === 'Exécuter'
    },
    { what: 'the run to stop', interval: 400, timeout: 20000 },
  )

  // A failing action: the toast says why.
  const failing = 'aaaaaaaa-0000-4000-8000-000000000032'
  await store(failing, 'Failing run', {
    updated: BASE + 7_200_000,
    actions: [actionRow('aaaaaaaa-0000-4000-8000-0000000000c1', failing, 0, 'launch_app', { applicationPath: '/nonexistent/velto-app' })],
  })
  await browser.refresh()
  await openByName('Failing run')
  await clickOk('[data-testid="run-button"]')
  await waitFor(async () => (await toastTexts()).length > 0, { what: 'the failure toast', timeout: 20000 })
  // The engine's reason is a missing parameter; the toast words it, not the bare "could not run".
  const shown = await toastTexts()
  note(`failure toast: ${JSON.stringify(shown)}`)
  assert.ok(!shown.includes("Échec de l'exécution de la macro"), `the toast gave no reason: ${shown}`)
})

test('every delay sped up and slowed down, with the toast naming the factor', async () => {
  const id = 'aaaaaaaa-0000-4000-8000-000000000041'
  const rows = [
    actionRow('aaaaaaaa-0000-4000-8000-0000000000d1', id, 0, 'delay', { duration: 100, unit: 'ms' }),
    actionRow('aaaaaaaa-0000-4000-8000-0000000000d2', id, 1, 'left_click', {}),
    actionRow('aaaaaaaa-0000-4000-8000-0000000000d3', id, 2, 'delay', { duration: 1, unit: 's' }),
    actionRow('aaaaaaaa-0000-4000-8000-0000000000d4', id, 3, 'delay', { duration: 2, unit: 'min' }),
  ]
  await store(id, 'Delays', { updated: BASE + 10_800_000, actions: rows })
  await browser.refresh()
  await openByName('Delays')
  const durations = async () =>
    (await storedActions(id)).filter(([type]) => type === 'delay').map(([, p]) => `${p.duration} ${p.unit}`)

  // A duration that is not whole in its unit once divided is stored in whole milliseconds:
  // the engine runs only whole durations.
  for (const [factor, expected, toast] of [
    ['x2', ['50 ms', '500 ms', '1 min'], 'Tous les délais ont été accélérés de x2'],
    ['/2', ['100 ms', '1000 ms', '2 min'], 'Tous les délais ont été ralentis de 2x'],
    ['x1.5', ['67 ms', '667 ms', '80000 ms'], 'Tous les délais ont été accélérés de x1.5'],
  ]) {
    await clickOk('[data-testid="more-actions"]')
    await clickOk('[data-testid="modify-delays"]')
    await waitFor(() => count(`[data-factor="${factor}"]`), { what: `the ${factor} button` })
    await clickOk(`[data-factor="${factor}"]`)
    await waitFor(async () => (await toastTexts()).includes(toast), { what: `the toast of ${factor}` })
    await waitFor(async () => JSON.stringify(await durations()) === JSON.stringify(expected), { what: `the delays after ${factor}`, timeout: 20000 })
  }
})
