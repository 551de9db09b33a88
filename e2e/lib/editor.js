// The macro editor's gestures, as a user makes them with the hands of `pageTools`.
import { waitFor } from './fixture.js'

export function editorTools({ count, click, clickOk, user, goToMacros }) {
  // The restored tabs may arrive after the first click: click until the library shows.
  async function showLibrary() {
    await waitFor(() => count('.macro-editor-view[data-ready="true"]'), { what: 'the saved tabs restored' })
    await waitFor(
      async () => {
        await click('[data-testid="library-tab"]')
        await click('[data-testid="library-macros"]')
        return count('[data-library-create]')
      },
      { what: 'the library toolbar', interval: 300 },
    )
  }

  // Opens the catalogue from a button and picks entry, then leaf.
  async function pickFromCatalogue(opener, entry, leaf) {
    await clickOk(opener)
    await waitFor(() => count(`[data-action="${entry}"]`), { what: 'the catalogue' })
    await clickOk(`[data-action="${entry}"]`)
    if (leaf) {
      await waitFor(() => count(`[data-action="${leaf}"]`), { what: `the sub-entry ${leaf}` })
      await clickOk(`[data-action="${leaf}"]`)
    }
    await waitFor(async () => (await count('[data-testid="radial-backdrop"]')) === 0, {
      what: 'the catalogue to close',
    })
  }

  // The pointer over row `index`, as a user's hand brings it there.
  async function hoverRow(index) {
    if ((await count('.al-row-slot')) <= index) return false
    await user().hover({ selector: '.al-row-slot', index })
    return true
  }

  // A delay from the "+" of the gap above or below (`side`) row `index`.
  async function delayInGap(index, side) {
    const gap = `[data-test="gap-button-${side}"]`
    const before = await count('[data-test="delay-label"]')
    await hoverRow(index)
    await waitFor(() => count(`${gap} [data-test="gap-plus"]`), {
      what: `the gap button ${side === 'top' ? 'above' : 'below'} row ${index}`,
    })
    await clickOk(`${gap} [data-test="gap-plus"]`)
    await waitFor(() => count(`${gap} [data-test="gap-delay"]`), { what: 'the delay choice' })
    await clickOk(`${gap} [data-test="gap-delay"]`)
    await waitFor(async () => (await count('[data-test="delay-label"]')) === before + 1, { what: 'the delay bar' })
  }

  // A new macro from the library's Create button, in a tab of its own.
  async function newMacro() {
    await goToMacros()
    await showLibrary()
    const before = await count('[data-testid="macro-tab"]')
    await clickOk('[data-library-create]')
    await waitFor(async () => (await count('[data-testid="macro-tab"]')) === before + 1, { what: 'the new tab' })
    await waitFor(() => count('[data-testid="add-action"]'), { what: 'the new macro in the editor' })
    await waitFor(async () => (await count('[data-test="action-row"]')) === 0, { what: 'an empty list' })
  }

  // A new macro holding one action of the catalogue, its row's editor open.
  async function editorWith(entry, leaf, editorSelector) {
    await newMacro()
    await pickFromCatalogue('[data-testid="add-action"]', entry, leaf)
    await waitFor(async () => (await count('[data-test="action-row"]')) === 1, { what: 'the new row' })
    if (!(await count(editorSelector))) await clickOk('[data-test="row-expand"]')
    await waitFor(() => count(editorSelector), { what: `the editor ${editorSelector}` })
  }

  return { showLibrary, pickFromCatalogue, hoverRow, delayInGap, newMacro, editorWith }
}
