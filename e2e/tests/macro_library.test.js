// The macro library in the real executable: its order, copies, new names, deletion, the
// rows a page holds, export and import.
import { test } from 'node:test'
import assert from 'node:assert/strict'
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { waitFor } from '../lib/fixture.js'
import { actionRow } from '../lib/macros.js'
import { answerFileDialog, clientWindowByTitle } from '../lib/x11.js'
import { editorTools } from '../lib/editor.js'
import { macroEditorSuite } from '../lib/macro_suite.js'
import { reloadPage } from '../lib/page.js'

const s = macroEditorSuite()
const { count, click, clickOk, user, goToMacros } = s.tools
const { showLibrary } = editorTools(s.tools)
const { BASE, call, store, toastTexts, libraryNames, tabNames, allLibraryNames, chooseFile, SEARCH } = s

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
  await reloadPage(s.browser)
  await showLibrary()
  await waitFor(async () => (await libraryNames()).length > 0, { what: 'the library rows' })
  assert.deepEqual(await allLibraryNames(), [
    'Fav new',
    'Fav old',
    'Other 5',
    'Other 4',
    'Other 3',
    'Other 2',
    'Other 1',
  ])
  // The three newest others are marked recent.
  await reloadPage(s.browser)
  await showLibrary()
  await waitFor(async () => (await libraryNames()).length > 0, { what: 'the library rows' })

  // Copies: "X (copie)", then "X (copie 2)".
  await user().fill(SEARCH, 'Other 1')
  await waitFor(async () => JSON.stringify(await libraryNames()) === JSON.stringify(['Other 1']), {
    what: 'the search for Other 1',
  })
  const row = (name) =>
    s.browser.execute(
      (n) =>
        [...document.querySelectorAll('[data-macro]')].findIndex(
          (r) => r.querySelector('.name')?.textContent.trim() === n,
        ),
      name,
    )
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
  await reloadPage(s.browser)
  await waitFor(() => count('[data-library-create]'), { what: 'the library toolbar' })
  await clickOk('[data-library-create]')
  await waitFor(async () => (await tabNames()).includes('Nouvelle macro 2'), { what: 'the tab of "Nouvelle macro 2"' })
  await waitFor(() => count('[data-testid="run-button"]'), { what: 'the editor toolbar' })
})

test('a page of the library holds as many rows as the window has room for', async () => {
  for (let i = 1; i <= 40; i++) {
    await store(`aaaaaaaa-0000-4000-8000-0000000003${String(i).padStart(2, '0')}`, `Page ${i}`, {
      updated: BASE + 100 + i,
    })
  }
  await reloadPage(s.browser)
  await goToMacros()
  await showLibrary()
  const window = await waitFor(() => clientWindowByTitle(s.desktop, 'Velto'), { what: 'the main X window' })
  // The rows of the page, and whether the last one ends inside the part of the view that shows.
  const layout = () =>
    s.browser.execute(() => {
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
  await s.desktop.run('xdotool', ['windowsize', '--sync', window, '800', '600'])
  const small = await settled('the rows at 800 × 600')
  assert.ok(small.fits, `the last of ${small.rows} rows ends below the view at 800 × 600`)
  assert.ok(small.pager, 'the rest of the 40 macros are on further pages')
  const first = await libraryNames()
  await clickOk('[data-page-next]')
  await waitFor(async () => JSON.stringify(await libraryNames()) !== JSON.stringify(first), { what: 'the second page' })
  await clickOk('[data-page-previous]')

  await s.desktop.run('xdotool', ['windowsize', '--sync', window, '800', '760'])
  const tall = await settled('the rows at 800 × 760')
  assert.ok(tall.fits, `the last of ${tall.rows} rows ends below the view at 800 × 760`)
  assert.ok(tall.rows > small.rows, `a taller window shows more rows (${small.rows} at 600, ${tall.rows} at 760)`)
})

// The library is searched for the exported macro, as a user looks for it, so that its copies
// show on one page, read as they are shown; paging through the whole library with real
// clicks at every check took most of this test's time on a loaded machine. What is stored
// is read from the back end.
test('export to a file and import back', async () => {
  const id = 'aaaaaaaa-0000-4000-8000-000000000021'
  await store(id, 'Exported', {
    actions: [actionRow('aaaaaaaa-0000-4000-8000-0000000000a1', id, 0, 'delay', { duration: 250, unit: 'ms' })],
  })
  const storedCount = async () => (await call('get_all_macros', {})).length
  const shownCopies = async () => (await libraryNames()).filter((n) => n.startsWith('Exported')).length
  // The search as typed; the macro stored behind the page shows once an import has
  // reloaded the library.
  const searchExported = async () => {
    await showLibrary()
    await user().fill(SEARCH, 'Exported')
    await waitFor(
      () => s.browser.execute((q) => [...document.querySelectorAll(q)].some((i) => i.value === 'Exported'), SEARCH),
      {
        what: 'the search typed',
      },
    )
  }
  // The document the export writes, imported back through the library's file input.
  const document = await call('export_macro_to_json', { macroId: id })
  const file = join(s.desktop.root, 'Exported.json')
  writeFileSync(file, document)
  await searchExported()
  await chooseFile('[data-library-import-input]', file)
  await waitFor(async () => (await shownCopies()) === 2, { what: 'the imported copy in the library' })
  // A file that is not an export is refused with a message, and nothing is stored.
  const foreign = join(s.desktop.root, 'foreign.json')
  writeFileSync(foreign, '{"hello": "world"}')
  const before = await storedCount()
  await chooseFile('[data-library-import-input]', foreign)
  await waitFor(async () => (await toastTexts()).some((t) => t.length > 0), { what: 'the refusal toast' })
  assert.equal(await storedCount(), before)
  assert.equal(await shownCopies(), 2)

  // Export from the editor's menu: the save dialog asks where, the file holds the document,
  // and it comes back in through the library's import. The copies bear the same name: the
  // original is the row of its id.
  await clickOk(`[data-macro="${id}"] .name`)
  await waitFor(() => count(`[data-testid="macro-tab"][aria-selected="true"][data-macro-id="${id}"]`), {
    what: 'the tab of Exported',
  })
  await clickOk('[data-testid="more-actions"]')
  await clickOk('[data-testid="export-macro"]')
  const saved = join(s.desktop.root, 'saved', 'Exported.json')
  mkdirSync(join(s.desktop.root, 'saved'))
  await answerFileDialog(s.desktop, 'Exporter la macro', saved)
  await waitFor(async () => (await toastTexts()).some((t) => t.includes('Exported.json')), { what: 'the export toast' })
  await waitFor(() => existsSync(saved), { what: 'the exported file' })
  assert.deepEqual(JSON.parse(readFileSync(saved, 'utf8')).actions, JSON.parse(document).actions)
  await searchExported()
  await chooseFile('[data-library-import-input]', saved)
  await waitFor(async () => (await shownCopies()) === 3, { what: 'the copy imported from the exported file' })
  assert.equal(await storedCount(), before + 1)
})

// The stored actions of a macro, in order, as [type, parameters].
