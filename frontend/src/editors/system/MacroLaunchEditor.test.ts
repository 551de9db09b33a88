import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { i18n } from '@/i18n'
import type { FakeShell } from '@/shell/fake'
import { resetMacroTabs, useMacroTabs } from '@/macros'
import MacroLaunchEditor from './MacroLaunchEditor.vue'
import { action, flushAll, installEditorShell, mountEditor } from './testing'

const stored = (id: string, name: string) => ({ id, name, is_enabled: true, updated_at: 1, graph_json: null })
const library = [stored('m3', 'Zèbre'), stored('m1', 'été'), stored('m2', 'Bureau'), stored('self', 'Moi-même')]

let shell: FakeShell
beforeEach(() => {
  i18n.global.locale.value = 'fr'
  resetMacroTabs()
  shell = installEditorShell({
    get_all_macros: () => library,
    get_macro_with_actions: () => ({ macro_info: stored('self', 'Moi-même'), actions: [] }),
    update_last_opened: () => null,
  })
})
afterEach(() => {
  shell.uninstall()
  resetMacroTabs()
  document.body.innerHTML = ''
  vi.restoreAllMocks()
})

describe('MacroLaunchEditor', () => {
  it('lists the other macros by name in the page language, never the one being edited', async () => {
    await useMacroTabs().openMacro('self')
    const editor = await mountEditor(MacroLaunchEditor, action('run-macro'))
    const options = editor.wrapper.findAll('select.macro-choice option')
    expect(options.map((o) => o.text())).toEqual(['Sélectionner une macro', 'Bureau', 'été', 'Zèbre'])
    expect(options[0].attributes('disabled')).toBeDefined()
    expect(editor.emitted).toHaveLength(0)
  })

  it('stores the chosen id and name, and writes no description', async () => {
    const editor = await mountEditor(MacroLaunchEditor, action('run-macro', {}, { description: 'kept' }))
    await editor.wrapper.find('select.macro-choice').setValue('m1')
    await flushAll()
    expect(editor.parameters).toEqual({ macroId: 'm1', macroName: 'été' })
    expect(editor.action.description).toBe('kept')
  })

  it.each([
    ['an empty library', () => [], 'Aucune macro disponible', false],
    [
      'a failed read',
      () => {
        throw new Error('database locked')
      },
      'Aucune macro disponible',
      true,
    ],
  ])('with %s the list is disabled', async (_name, answer, first, error) => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => {})
    shell.handle('get_all_macros', answer)
    const editor = await mountEditor(MacroLaunchEditor, action('run-macro', { macroId: 'm2', macroName: 'Bureau' }))
    const select = editor.wrapper.find('select.macro-choice')
    expect(select.attributes('disabled')).toBeDefined()
    expect(select.find('option').text()).toBe(first)
    expect(editor.wrapper.text().includes('Impossible de charger les macros')).toBe(error)
    expect(log.mock.calls.some((call) => call[0] === 'Failed to load macros for macro action:')).toBe(error)
    expect(editor.emitted).toHaveLength(0)
  })
})
