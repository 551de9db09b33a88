import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { itemsOf, SECTIONS } from './settingsCatalog'
import SettingsView from './SettingsView.vue'
import { installSettingsShell, makeRouter, plugins, type SettingsShell } from './testSupport'

let env: SettingsShell
let wrapper: VueWrapper | undefined

beforeEach(() => {
  env = installSettingsShell()
})

afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
  env.shell.uninstall()
})

async function mountView(history: string[]) {
  const router = await makeRouter(history)
  wrapper = mount(SettingsView, { global: { plugins: plugins(router) }, attachTo: document.body })
  await flushPromises()
  return router
}

function escape() {
  document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))
}

describe('the settings view', () => {
  it('opens on the application section and switches sections', async () => {
    await mountView(['/settings'])
    const view = wrapper!
    expect(view.find('#settings-close-behavior').exists()).toBe(true)
    await view.find('[data-section="sounds"]').trigger('click')
    expect(view.find('#settings-sound').exists()).toBe(true)
    expect(view.find('#settings-close-behavior').exists()).toBe(false)
    expect(view.find('.settings-view__title').text()).toBe('Sons')
  })

  it('shows search results and jumps to the chosen item, clearing the search', async () => {
    await mountView(['/settings'])
    const view = wrapper!
    await view.find('input[type="search"]').setValue('zzz')
    expect(view.text()).toContain('Aucun réglage trouvé')
    await view.find('input[type="search"]').setValue('variables')
    await view.find('[data-result="variables"]').trigger('click')
    await flushPromises()
    expect((view.find('input[type="search"]').element as HTMLInputElement).value).toBe('')
    expect(view.find('#settings-variables').exists()).toBe(true)
    expect(view.find('[data-section="macros"]').classes()).toContain('settings-view__nav-button--active')
  })

  it('Escape leaves the logs subpage first, then closes the view back to the previous page', async () => {
    const router = await mountView(['/macros', '/settings'])
    const view = wrapper!
    await view.find('#settings-diagnostic').findAll('button')[1].trigger('click')
    expect(view.find('.settings-view__title').text()).toBe('Journaux')
    escape()
    await flushPromises()
    expect(view.find('.settings-view__title').text()).toBe('Application')
    escape()
    await new Promise((resolve) => setTimeout(resolve, 20))
    await flushPromises()
    expect(router.currentRoute.value.path).toBe('/macros')
  })

  it('closes to "/" when it was opened directly', async () => {
    const router = await mountView(['/settings'])
    await wrapper!.find('[data-role="close"]').trigger('click')
    await flushPromises()
    expect(router.currentRoute.value.path).toBe('/')
  })

  it('closes on a press on the backdrop but not inside the dialog', async () => {
    const router = await mountView(['/settings'])
    await wrapper!.find('.settings-view__dialog').trigger('mousedown')
    await flushPromises()
    expect(router.currentRoute.value.path).toBe('/settings')
    await wrapper!.find('.settings-view').trigger('mousedown')
    await flushPromises()
    expect(router.currentRoute.value.path).toBe('/')
  })

  it('shows in each section the items the catalogue gives it, in catalogue order', async () => {
    await mountView(['/settings'])
    const view = wrapper!
    for (const section of SECTIONS) {
      await view.find(`[data-section="${section.id}"]`).trigger('click')
      const shown = view.findAll('.settings-view__content > [id^="settings-"]').map((item) => item.attributes('id'))
      expect(shown, section.id).toEqual(itemsOf(section.id).map((item) => `settings-${item.id}`))
    }
  })
})
