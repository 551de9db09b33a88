import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import type { Component } from 'vue'
import { installSettingsShell, plugins, type SettingsShell } from '../testSupport'
import { loadShortcutOverrides } from '@/appShortcuts/useAppShortcuts'
import { notifications, resetToasts } from '@/services/toasts'
import OverlayItem from './OverlayItem.vue'
import StartupItem from './StartupItem.vue'
import CloseBehaviorItem from './CloseBehaviorItem.vue'
import GlobalVariablesItem from './GlobalVariablesItem.vue'
import KeyboardShortcutsPanel from '../KeyboardShortcutsPanel.vue'

let env: SettingsShell
let wrapper: VueWrapper | undefined

afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
  env.shell.uninstall()
  vi.useRealTimers()
})

async function mountItem(component: Component) {
  wrapper = mount(component, { global: { plugins: plugins() }, attachTo: document.body })
  await flushPromises()
  return wrapper
}

function key(target: Element, key: string, mods: Partial<KeyboardEventInit> = {}) {
  target.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...mods }))
}

describe('the macro overlay item', () => {
  beforeEach(() => {
    env = installSettingsShell(
      { 'overlay.enabled': 'false', 'overlay.hideDelaySeconds': '45', 'overlay.displayMode': 'autoHide' },
      { commands: { configure_overlay_shortcut: () => ({ success: true }), show_macro_overlay: () => null } },
    )
  })

  it('stores the three display keys and does not show a disabled overlay for "always"', async () => {
    const item = await mountItem(OverlayItem)
    expect(item.text()).toContain('30 s')
    await item.find('select').setValue('always')
    await flushPromises()
    expect(env.shell.callsOf('set_setting').slice(-3)).toEqual([
      { key: 'overlay.displayMode', value: 'always' },
      { key: 'overlay.showOnMacroStart', value: 'false' },
      { key: 'overlay.hideAfterExecution', value: 'false' },
    ])
    expect(env.shell.callsOf('show_macro_overlay')).toHaveLength(0)
  })

  it('captures a global chord of modifiers and ignores a lone key', async () => {
    const item = await mountItem(OverlayItem)
    const button = item.find('[data-testid="overlay-shortcut-capture"]')
    await button.trigger('click')
    key(button.element, 'a')
    await flushPromises()
    expect(button.text()).toBe('Appuyez sur une combinaison…')
    key(button.element, 'Shift', { ctrlKey: true, shiftKey: true })
    await flushPromises()
    expect(env.shell.callsOf('configure_overlay_shortcut')).toEqual([
      { shortcut: 'Ctrl+Shift', previousShortcut: null },
    ])
    expect(env.stored['overlay.globalShortcut']).toBe('Ctrl+Shift')
    expect(button.text()).toBe('Ctrl+Shift')
  })

  it('keeps the old shortcut and shows the failure when it cannot be registered', async () => {
    env.shell.handle('configure_overlay_shortcut', () => {
      throw { System: { Permission: { details: 'HotKey already exists' } } }
    })
    const item = await mountItem(OverlayItem)
    const button = item.find('[data-testid="overlay-shortcut-capture"]')
    await button.trigger('click')
    key(button.element, 'O', { ctrlKey: true, altKey: true })
    await flushPromises()
    expect(item.find('.sv-error-line').text()).toBe('HotKey already exists')
    expect(env.stored['overlay.globalShortcut']).toBeUndefined()
  })

  it('switched off while the overlay commands are not built, it keeps the choice and says why the overlay stays', async () => {
    env.stored['overlay.enabled'] = 'true'
    env.shell.handle('hide_macro_overlay', () => {
      throw 'hide_macro_overlay is not available yet'
    })
    const item = await mountItem(OverlayItem)
    await item.find('input[role="switch"]').setValue(false)
    await flushPromises()
    expect(env.stored['overlay.enabled']).toBe('false')
    expect(env.shell.callsOf('hide_macro_overlay')).toHaveLength(1)
    expect(item.find('.sv-error-line').text()).toBe('hide_macro_overlay is not available yet')
  })

  it('hides the overlay three seconds after the display test', async () => {
    vi.useFakeTimers()
    env.stored['overlay.enabled'] = 'true'
    const item = await mountItem(OverlayItem)
    env.shell.handle('hide_macro_overlay', () => null)
    await item
      .findAll('button')
      .find((b) => b.text() === 'Affichage test')!
      .trigger('click')
    await flushPromises()
    expect(env.shell.callsOf('show_macro_overlay')).toEqual([{ focus: false }])
    await vi.advanceTimersByTimeAsync(2999)
    expect(env.shell.callsOf('hide_macro_overlay')).toHaveLength(0)
    await vi.advanceTimersByTimeAsync(1)
    expect(env.shell.callsOf('hide_macro_overlay')).toHaveLength(1)
  })
})

describe('items that restore their previous state on failure', () => {
  it('launch at startup: minimised cannot change while launch is off; a failed write restores both', async () => {
    env = installSettingsShell({}, { commands: { set_launch_at_startup: () => Promise.reject('Access denied') } })
    const item = await mountItem(StartupItem)
    const [launch, minimized] = item.findAll('input[role="switch"]')
    expect((minimized.element as HTMLInputElement).disabled).toBe(true)
    expect((minimized.element as HTMLInputElement).checked).toBe(true)
    await launch.setValue(true)
    await flushPromises()
    expect(env.shell.callsOf('set_launch_at_startup')).toEqual([{ enabled: true, minimized: true }])
    expect((launch.element as HTMLInputElement).checked).toBe(false)
    expect(item.find('.sv-error-line').text()).toBe('Access denied')
  })

  it('close behaviour: a refused choice comes back', async () => {
    env = installSettingsShell({ 'background.closeBehavior': 'tray' })
    const item = await mountItem(CloseBehaviorItem)
    expect((item.find('select').element as HTMLSelectElement).value).toBe('tray')
    env.shell.handle('set_setting', () => {
      throw { category: 'system_error', message: 'database is locked' }
    })
    await item.find('select').setValue('quit')
    await flushPromises()
    expect((item.find('select').element as HTMLSelectElement).value).toBe('tray')
    expect(item.find('.sv-error-line').text()).toBe('database is locked')
  })
})

describe('the global variables item', () => {
  beforeEach(() => {
    resetToasts()
    const rows: { id: string; name: string; value: string; created_at: number; updated_at: number }[] = []
    env = installSettingsShell(
      {},
      {
        commands: {
          get_all_global_variables: () => [...rows],
          create_global_variable: (args) => {
            if (rows.some((r) => r.name === args.name)) {
              throw { category: 'unknown', message: 'UNIQUE constraint failed: global_variables.name' }
            }
            const row = {
              id: String(rows.length),
              name: String(args.name),
              value: String(args.value),
              created_at: 0,
              updated_at: 0,
            }
            rows.push(row)
            return row
          },
        },
      },
    )
  })

  it('cannot add a blank name, and a duplicate keeps the add row open with an error toast', async () => {
    const item = await mountItem(GlobalVariablesItem)
    expect(item.text()).toContain('Aucune variable globale pour le moment.')
    await item.find('[data-role="add"]').trigger('click')
    const [name, value] = item.findAll('[data-role="add-row"] input')
    await name.setValue('   ')
    expect((item.find('[data-role="add-row"] [data-role="confirm"]').element as HTMLButtonElement).disabled).toBe(true)
    await name.trigger('keydown', { key: 'Enter' })
    await flushPromises()
    expect(env.shell.callsOf('create_global_variable')).toHaveLength(0)

    await name.setValue('counter')
    await value.setValue('')
    await name.trigger('keydown', { key: 'Enter' })
    await flushPromises()
    expect(item.find('[data-role="add-row"]').exists()).toBe(false)
    expect(item.find('[data-variable="counter"]').text()).toContain('Aucune valeur')

    await item.find('[data-role="add"]').trigger('click')
    await item.find('[data-role="add-row"] input').setValue('counter')
    await item.find('[data-role="add-row"] [data-role="confirm"]').trigger('click')
    await flushPromises()
    expect(item.find('[data-role="add-row"]').exists()).toBe(true)
    expect(notifications.filter((n) => n.type === 'error')).toHaveLength(1)
  })

  it('opens with the list it had when the variables cannot be read', async () => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {})
    env.shell.handle('get_all_global_variables', () => {
      throw { category: 'system_error', message: 'database is locked' }
    })
    await mountItem(GlobalVariablesItem)
    expect(env.shell.callsOf('get_all_global_variables')).toHaveLength(1)
    expect(logged).toHaveBeenCalledWith('Error getting global variables:', {
      category: 'system_error',
      message: 'database is locked',
    })
    logged.mockRestore()
  })
})

describe('the keyboard shortcuts editor', () => {
  beforeEach(() => {
    env = installSettingsShell(
      { 'overlay.globalShortcut': 'Ctrl+Alt+O' },
      {
        commands: {
          get_all_macros: () => [
            { name: 'Backup', shortcut: 'Ctrl+Alt+B' },
            { name: 'Plain', shortcut: null },
          ],
        },
      },
    )
    loadShortcutOverrides(null)
  })

  async function capture(item: VueWrapper, id: string, keyName: string, mods: Partial<KeyboardEventInit> = {}) {
    const button = item.find(`[data-shortcut-id="${id}"] [data-role="capture"]`)
    await button.trigger('click')
    key(button.element, keyName, mods)
    await flushPromises()
    return item.find(`[data-shortcut-id="${id}"] [role="alert"]`)
  }

  it.each([
    ['c', { ctrlKey: true }, 'Ctrl+C est réservé à la saisie de texte ou au système.', false],
    ['N', { ctrlKey: true }, 'Ctrl+N est déjà utilisé par « Créer une nouvelle macro ».', true],
    [
      'O',
      { ctrlKey: true, altKey: true },
      "Ctrl+Alt+O est déjà utilisé par « Raccourci global de l'overlay » (raccourci global).",
      false,
    ],
    ['B', { ctrlKey: true, altKey: true }, 'Ctrl+Alt+B est déjà utilisé par « Backup » (raccourci global).', false],
    [
      'K',
      { shiftKey: true },
      'Utilisez Ctrl ou Alt avec une touche (une touche de fonction F1 à F12 seule est aussi acceptée).',
      false,
    ],
  ])('pressing %s %j shows "%s"', async (keyName, mods, message, replace) => {
    const item = await mountItem(KeyboardShortcutsPanel)
    const problem = await capture(item, 'navHome', keyName, mods)
    expect(problem.text()).toContain(message)
    expect(problem.find('[data-role="replace"]').exists()).toBe(replace)
  })

  it('replaces another action on request, and Shift alone keeps capturing', async () => {
    const item = await mountItem(KeyboardShortcutsPanel)
    const button = item.find('[data-shortcut-id="navHome"] [data-role="capture"]')
    await button.trigger('click')
    key(button.element, 'Shift', { shiftKey: true })
    await flushPromises()
    expect(button.text()).toBe('Appuyez sur les touches…')
    key(button.element, 'Escape')
    await flushPromises()
    expect(button.text()).toBe('Ctrl+1')
    const problem = await capture(item, 'navHome', 'N', { ctrlKey: true })
    await problem.find('[data-role="replace"]').trigger('click')
    await flushPromises()
    expect(item.find('[data-shortcut-id="navHome"] [data-role="capture"]').text()).toBe('Ctrl+N')
    expect(item.find('[data-shortcut-id="newMacro"] [data-role="capture"]').text()).toBe('Aucun')
    expect(item.find('[data-shortcut-id="newMacro"] [data-role="remove"]').attributes('disabled')).toBeDefined()
    expect(JSON.parse(env.stored['shortcuts.app'])).toEqual({ navHome: 'Ctrl+N', newMacro: null })
    await item.find('[data-shortcut-id="newMacro"] [data-role="reset"]').trigger('click')
    expect(item.find('[data-shortcut-id="newMacro"] [data-role="capture"]').text()).toBe('Ctrl+N')
    expect(item.find('[data-shortcut-id="newMacro"] [data-role="reset"]').exists()).toBe(false)
  })
})
