import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { i18n } from '@/i18n'
import type { FakeShell } from '@/shell/fake'
import { useSettings } from '@/settings/useSettings'
import SystemCommandsEditor from './SystemCommandsEditor.vue'
import SystemNavigationEditor from './SystemNavigationEditor.vue'
import { action, choose, installEditorShell, mountEditor, typeNumber } from './testing'

let shell: FakeShell
beforeEach(() => {
  i18n.global.locale.value = 'fr'
  shell = installEditorShell()
})
afterEach(async () => {
  await useSettings().setDefaultValuesEnabled(true)
  shell.uninstall()
  document.body.innerHTML = ''
})

const selected = (wrapper: { findAll: (s: string) => { attributes: (n: string) => string | undefined }[] }) =>
  wrapper.findAll('.option-card[aria-pressed="true"]').map((card) => card.attributes('data-value'))

describe('SystemCommandsEditor', () => {
  it('completes a new action with shutdown in both keys', async () => {
    const editor = await mountEditor(SystemCommandsEditor, action('shutdown'))
    expect(editor.parameters).toEqual({ category: 'shutdown', commandType: 'shutdown' })
    expect(editor.action.description).toBe('Arrêter')
  })

  it.each([
    // clicks → stored parameters, description
    [['sleep'], { category: 'sleepAction', commandType: 'sleepAction' }, 'Mise en veille'],
    [['sleep', 'hibernate'], { category: 'hibernate', commandType: 'hibernate' }, 'Hibernation'],
    [['power', 'lock'], { category: 'lock', commandType: 'lock' }, 'Verrouiller'],
    [['sleep', 'power'], { category: 'shutdown', commandType: 'shutdown' }, 'Arrêter'],
    [['restart'], { category: 'restart', commandType: 'restart' }, 'Redémarrer'],
  ])('clicking %j stores %j', async (clicks, stored, description) => {
    const editor = await mountEditor(
      SystemCommandsEditor,
      action('shutdown', { category: 'shutdown', commandType: 'shutdown' }),
    )
    for (const value of clicks) await choose(editor.wrapper, value)
    expect(editor.parameters).toEqual(stored)
    expect(editor.action.description).toBe(description)
  })

  it('shows a stored sleep group as it is and rewrites category only on a change', async () => {
    const editor = await mountEditor(
      SystemCommandsEditor,
      action('sleep', { category: 'sleep', commandType: 'sleepAction' }),
    )
    expect(editor.emitted).toHaveLength(0)
    expect(selected(editor.wrapper)).toEqual(['sleep', 'sleepAction'])
    await choose(editor.wrapper, 'sleepAction')
    expect(editor.parameters).toEqual({ category: 'sleepAction', commandType: 'sleepAction' })
  })

  it('with defaults off writes nothing and asks for a category', async () => {
    await useSettings().setDefaultValuesEnabled(false)
    const editor = await mountEditor(SystemCommandsEditor, action('shutdown'))
    expect(editor.emitted).toHaveLength(0)
    expect(editor.wrapper.text()).toContain("Choisissez d'abord une catégorie.")
  })
})

describe('SystemNavigationEditor', () => {
  it('completes a new action with the next window, once', async () => {
    const editor = await mountEditor(SystemNavigationEditor, action('system-navigation-category'))
    expect(editor.emitted).toHaveLength(1)
    expect(editor.parameters).toEqual({ navigationType: 'switchWindow', direction: 'next', count: 1 })
    expect(editor.action.description).toBe('Basculer fenêtre')
  })

  it.each([
    [['showDesktop'], { navigationType: 'showDesktop' }, 'Afficher le bureau'],
    [['runMenu', 'switchWindow'], { navigationType: 'switchWindow', direction: 'next', count: 1 }, 'Basculer fenêtre'],
    [['previous'], { navigationType: 'switchWindow', direction: 'previous', count: 3 }, 'Basculer fenêtre'],
  ])('clicking %j stores %j', async (clicks, stored, description) => {
    const editor = await mountEditor(
      SystemNavigationEditor,
      action('system-navigation-category', { navigationType: 'switchWindow', direction: 'next', count: 3 }),
    )
    for (const value of clicks) await choose(editor.wrapper, value)
    expect(editor.parameters).toEqual(stored)
    expect(editor.action.description).toBe(description)
  })

  it('with defaults off adds nothing, and choosing a direction adds a count of 1', async () => {
    await useSettings().setDefaultValuesEnabled(false)
    const editor = await mountEditor(
      SystemNavigationEditor,
      action('system-navigation-category', { navigationType: 'switchWindow' }),
    )
    expect(editor.emitted).toHaveLength(0)
    expect(editor.wrapper.find('.count-field').exists()).toBe(false)
    await choose(editor.wrapper, 'previous')
    expect(editor.parameters).toEqual({ navigationType: 'switchWindow', direction: 'previous', count: 1 })
  })

  it('stores the typed window count', async () => {
    const editor = await mountEditor(
      SystemNavigationEditor,
      action('system-navigation-category', { navigationType: 'switchWindow', direction: 'next', count: 1 }),
    )
    await typeNumber(editor.wrapper, '.count-field', '4')
    expect(editor.parameters.count).toBe(4)
  })
})
