import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import type { Component } from 'vue'
import { flushPromises, mount } from '@vue/test-utils'
import { awayAndBackRouter } from '@/testing/keptViews'
import { i18n } from '@/i18n'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import HelpTutorialsView from './HelpTutorialsView.vue'
import RoutedView from '@/router/RoutedView.vue'

vi.mock('@/services/toasts', () => ({ showNotification: vi.fn() }))
import { showNotification } from '@/services/toasts'

let shell: FakeShell
// The view alone, or inside the window's main area (RoutedView).
async function mountHelp(host: Component = HelpTutorialsView) {
  const router = awayAndBackRouter('/help', HelpTutorialsView, '/macros')
  await router.push('/help')
  const wrapper = mount(host, { global: { plugins: [i18n, router] } })
  await flushPromises()
  return { wrapper, router }
}

beforeEach(() => {
  i18n.global.locale.value = 'fr'
  vi.mocked(showNotification).mockClear()
})
afterEach(() => shell?.uninstall())

describe('HelpTutorialsView', () => {
  it('is kept while another view is shown, and opens each visit on the first category', async () => {
    shell = installFakeShell()
    const { wrapper, router } = await mountHelp(RoutedView)
    const built = wrapper.find('.help-view').element
    await wrapper.find('[data-category="scheduler"]').trigger('click')
    await wrapper.find('input[type="search"]').setValue('introuvable-xyz')
    await router.push('/macros')
    await flushPromises()
    expect(wrapper.find('.help-view').exists()).toBe(false)
    await router.push('/help')
    await flushPromises()
    expect(wrapper.find('.help-view').element).toBe(built)
    expect((wrapper.find('input[type="search"]').element as HTMLInputElement).value).toBe('')
    expect(wrapper.findAll('section.article')).toHaveLength(2)
    expect(wrapper.find('.contents').text()).toContain('01')
    wrapper.unmount()
  })

  it('opens on the first category; choosing another empties the search', async () => {
    shell = installFakeShell()
    const { wrapper } = await mountHelp()
    expect(wrapper.findAll('section.article')).toHaveLength(2)
    expect(wrapper.find('.contents').text()).toContain('01')
    await wrapper.find('input[type="search"]').setValue('introuvable-xyz')
    expect(wrapper.find('.contents').exists()).toBe(false)
    expect(wrapper.text()).toContain('Aucun article ne correspond à votre recherche.')
    await wrapper.find('[data-category="scheduler"]').trigger('click')
    expect((wrapper.find('input[type="search"]').element as HTMLInputElement).value).toBe('')
    expect(wrapper.findAll('section.article').map((s) => s.attributes('id'))).toEqual([
      'help-article-scheduler-basics',
      'help-article-scheduler-repetition',
    ])
  })

  it('adds an example, then shows it as added with a way to open it', async () => {
    let stored: { id: string; tags: string }[] = []
    shell = installFakeShell({
      commands: {
        get_all_macros: () => stored,
        save_macro_with_actions: (args) => {
          const macro = args.macroData as { id: string; tags: string }
          stored = [{ id: macro.id, tags: `${macro.tags}, perso` }]
          return macro.id
        },
      },
    })
    const { wrapper, router } = await mountHelp()
    await wrapper.find('[data-category="examples"]').trigger('click')
    await flushPromises()
    const card = () => wrapper.find('[data-example="quick-text"]')
    expect(card().text()).toContain('1 action')
    await card().find('button').trigger('click')
    await flushPromises()
    expect(showNotification).toHaveBeenCalledWith('« Texte rapide » a été ajoutée à vos macros.', 'success')
    expect(card().text()).toContain('Ajoutée')
    await card().find('button').trigger('click')
    await flushPromises()
    expect(router.currentRoute.value.fullPath).toBe(`/macros?openMacroId=${stored[0].id}`)
  })

  it('reports a failed add and keeps every card addable', async () => {
    shell = installFakeShell({
      commands: {
        save_macro_with_actions: () => {
          throw { category: 'unknown', message: 'save_macro_with_actions is not available yet' }
        },
      },
    })
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {})
    const { wrapper } = await mountHelp()
    await wrapper.find('[data-category="examples"]').trigger('click')
    await flushPromises()
    await wrapper.find('[data-example="auto-clicker"] button').trigger('click')
    await flushPromises()
    expect(showNotification).toHaveBeenCalledWith("Impossible d'ajouter cet exemple.", 'error')
    expect(errors.mock.calls.map((call) => call[0])).toContain('Failed to add the macro example')
    expect(wrapper.findAll('[data-example] button:disabled')).toHaveLength(0)
    errors.mockRestore()
  })
})
