import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { defineComponent, h, nextTick, ref } from 'vue'
import { createMemoryHistory, createRouter, type RouteRecordRaw, type Router } from 'vue-router'
import i18n, { setLocale } from '@/i18n'
import { routes } from '@/router'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import { REQUEST_APP_CLOSE } from '@/services/pageEvents'
import { notifications, resetToasts } from '@/services/toasts'
import TitleBar from './TitleBar.vue'
import Sidebar from './Sidebar.vue'
import Tooltip from './Tooltip.vue'
import CloseDialog from './CloseDialog.vue'

let shell: FakeShell
let router: Router

beforeEach(async () => {
  setLocale('fr')
  shell = installFakeShell({
    commands: {
      start_main_window_dragging: () => null,
      minimize_main_window: () => null,
      toggle_main_window_maximized: () => true,
    },
  })
  // The app's paths with stand-in views, so navigating fetches no view piece.
  const Stub = defineComponent({ render: () => null })
  const stubbed = routes.map((route) =>
    'redirect' in route ? route : { ...route, component: Stub },
  ) as RouteRecordRaw[]
  router = createRouter({ history: createMemoryHistory(), routes: stubbed })
  await router.push('/')
})

afterEach(() => {
  shell.uninstall()
  document.body.innerHTML = ''
  vi.restoreAllMocks()
})

const plugins = () => ({ global: { plugins: [i18n, router] } })

describe('TitleBar', () => {
  it.each([
    ['/', "Écran d'accueil"],
    ['/macros?openMacroId=1&showExecutions=1', 'Mes macros'],
    ['/history', 'Velto'],
    ['/settings', 'Paramètres'],
  ])('at %s shows %s', async (path, title) => {
    await router.push(path)
    const wrapper = mount(TitleBar, plugins())
    expect(wrapper.find('.title-bar__title').text()).toBe(title)
  })

  it('drags on a primary press of the title, not on the buttons or other buttons', async () => {
    const wrapper = mount(TitleBar, plugins())
    await wrapper.find('.title-bar__title').trigger('mousedown', { button: 0 })
    await wrapper.find('.title-bar__title').trigger('mousedown', { button: 2 })
    await wrapper.find('[data-window-control="minimize"]').trigger('mousedown', { button: 0 })
    await flushPromises()
    expect(shell.callsOf('start_main_window_dragging')).toHaveLength(1)
  })

  it('tells the user when the window cannot be moved', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {})
    resetToasts()
    shell.handle('start_main_window_dragging', () => {
      throw 'start_main_window_dragging is not available yet'
    })
    const wrapper = mount(TitleBar, plugins())
    await wrapper.find('.title-bar__title').trigger('mousedown', { button: 0 })
    await flushPromises()
    expect(notifications.map((toast) => toast.type)).toEqual(['error'])
    resetToasts()
  })

  it('minimises, follows the maximised state and asks the frame to close', async () => {
    const onClose = vi.fn()
    window.addEventListener(REQUEST_APP_CLOSE, onClose)
    const wrapper = mount(TitleBar, plugins())
    const maximize = wrapper.find('[data-window-control="maximize"]')
    expect(maximize.attributes('aria-label')).toBe('Agrandir')
    await maximize.trigger('click')
    await flushPromises()
    expect(maximize.attributes('aria-label')).toBe('Restaurer')
    await wrapper.find('[data-window-control="minimize"]').trigger('click')
    await wrapper.find('[data-window-control="close"]').trigger('click')
    await flushPromises()
    expect(shell.callsOf('minimize_main_window')).toHaveLength(1)
    expect(onClose).toHaveBeenCalledTimes(1)
    window.removeEventListener(REQUEST_APP_CLOSE, onClose)
  })
})

describe('Sidebar', () => {
  it('resizes within 200..600 px and restores the cursor after the drag', async () => {
    const wrapper = mount(Sidebar, { ...plugins(), attachTo: document.body })
    const aside = () => wrapper.find('aside').element as HTMLElement
    expect(aside().style.width).toBe('240px')
    await wrapper.find('[data-sidebar-resize]').trigger('mousedown', { clientX: 240 })
    expect(document.body.style.cursor).toBe('col-resize')
    document.dispatchEvent(new MouseEvent('mousemove', { clientX: 400 }))
    await nextTick()
    expect(aside().style.width).toBe('400px')
    document.dispatchEvent(new MouseEvent('mousemove', { clientX: 650 }))
    await nextTick()
    expect(aside().style.width).toBe('400px')
    document.dispatchEvent(new MouseEvent('mouseup'))
    expect(document.body.style.cursor).toBe('')
    expect(document.body.style.userSelect).toBe('')
    wrapper.unmount()
  })

  it('collapses to 64 px, hides the labels and the handle, and names the toggle', async () => {
    const wrapper = mount(Sidebar, plugins())
    const toggle = wrapper.find('.sidebar__toggle')
    expect(toggle.attributes('aria-label')).toBe('Réduire la sidebar')
    expect(toggle.attributes('aria-expanded')).toBe('true')
    await toggle.trigger('click')
    expect((wrapper.find('aside').element as HTMLElement).style.width).toBe('64px')
    expect(toggle.attributes('aria-label')).toBe('Étendre la sidebar')
    expect(toggle.attributes('aria-expanded')).toBe('false')
    expect(wrapper.find('[data-sidebar-resize]').exists()).toBe(false)
    expect(wrapper.find('.nav-link__label').exists()).toBe(false)
    expect(wrapper.find('[data-tour="nav-/macros"] button').attributes('title')).toBe('Mes macros')
  })

  it('navigates from a link and marks the active one', async () => {
    const wrapper = mount(Sidebar, plugins())
    await wrapper.find('[data-tour="nav-/macros"] button').trigger('click')
    await flushPromises()
    expect(router.currentRoute.value.path).toBe('/macros')
    expect(wrapper.find('[data-tour="nav-/macros"] button').classes()).toContain('nav-link--active')
    expect(wrapper.find('[data-tour="nav-/"] button').classes()).not.toContain('nav-link--active')
    expect(wrapper.find('nav').attributes('aria-label')).toBe('Navigation principale')
  })
})

describe('Tooltip', () => {
  function host(trigger: () => ReturnType<typeof h>, text = 'Supprimer') {
    const label = ref(text)
    const wrapper = mount(
      defineComponent({ setup: () => () => h(Tooltip, { text: label.value }, { default: trigger }) }),
      { attachTo: document.body },
    )
    return { wrapper, label }
  }

  it('names an icon-only trigger and follows text changes', async () => {
    const { wrapper, label } = host(() => h('button', { class: 'icon' }, [h('svg')]))
    const button = wrapper.find('button.icon')
    expect(button.attributes('aria-label')).toBe('Supprimer')
    expect(button.attributes('data-tooltip-label')).toBe('')
    label.value = 'Modifier'
    await nextTick()
    await nextTick()
    expect(button.attributes('aria-label')).toBe('Modifier')
  })

  it.each([
    ['its own title', () => h('button', { title: 'Own' })],
    ['visible text', () => h('button', 'Texte')],
    ['its own aria-label', () => h('button', { 'aria-label': 'Own label' })],
  ])('leaves a trigger with %s alone', (_name, trigger) => {
    const { wrapper } = host(trigger)
    expect(wrapper.find('button').attributes('data-tooltip-label')).toBeUndefined()
    expect(wrapper.find('button').attributes('aria-label') ?? 'Own label').toBe('Own label')
  })

  it('shows the bubble on hover and focus, and nothing without text', async () => {
    const { wrapper } = host(() => h('button', 'x'))
    await wrapper.find('.tooltip-trigger').trigger('pointerenter')
    expect(document.body.querySelector('.tooltip-bubble')?.textContent).toBe('Supprimer')
    await wrapper.find('.tooltip-trigger').trigger('pointerleave')
    expect(document.body.querySelector('.tooltip-bubble')).toBeNull()

    const empty = host(() => h('button', 'y'), '')
    document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'Tab', bubbles: true }))
    await empty.wrapper.find('.tooltip-trigger').trigger('focusin')
    expect(document.body.querySelector('.tooltip-bubble')).toBeNull()
  })

  it('leaves no bubble after a real click once the pointer has left, even when the focus comes back', async () => {
    const { wrapper } = host(() => h('button', 'x'))
    const trigger = wrapper.find('.tooltip-trigger')
    const button = wrapper.find('button').element
    await trigger.trigger('pointerenter')
    for (const type of ['pointerdown', 'mousedown'])
      button.dispatchEvent(new MouseEvent(type, { bubbles: true, button: 0 }))
    await trigger.trigger('focusin')
    for (const type of ['pointerup', 'mouseup', 'click'])
      button.dispatchEvent(new MouseEvent(type, { bubbles: true, button: 0 }))
    await trigger.trigger('pointerleave')
    expect(document.body.querySelector('.tooltip-bubble')).toBeNull()
    // The window, or a dialog that closes, gives the focus back to the button.
    await trigger.trigger('focusout')
    await trigger.trigger('focusin')
    expect(document.body.querySelector('.tooltip-bubble')).toBeNull()
    // Moved there by the keyboard, the focus shows it.
    await trigger.trigger('focusout')
    document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'Tab', bubbles: true }))
    await trigger.trigger('focusin')
    expect(document.body.querySelector('.tooltip-bubble')?.textContent).toBe('Supprimer')
  })
})

describe('CloseDialog', () => {
  it.each([
    [0, 'Que souhaitez-vous faire ?', 'Vous pouvez quitter complètement Velto', true],
    [1, 'Des macros sont en cours', '1 exécution est encore active.', false],
    [3, 'Des macros sont en cours', '3 exécutions sont encore actives.', false],
  ])('with %d active runs', (count, title, body, checkbox) => {
    const wrapper = mount(CloseDialog, { props: { activeCount: count }, global: { plugins: [i18n] } })
    const dialog = document.body.querySelector('[data-close-dialog]')!
    expect(dialog.getAttribute('role')).toBe('dialog')
    expect(dialog.querySelector('h2')?.textContent).toBe(title)
    expect(dialog.querySelector('p')?.textContent).toContain(body)
    expect(Boolean(dialog.querySelector('input[type="checkbox"]'))).toBe(checkbox)
    wrapper.unmount()
  })

  it('reports each button and the remember box', async () => {
    const wrapper = mount(CloseDialog, { props: { activeCount: 0, remember: false }, global: { plugins: [i18n] } })
    const dialog = document.body.querySelector('[data-close-dialog]')!
    const click = (choice: string) => (dialog.querySelector(`[data-choice="${choice}"]`) as HTMLElement).click()
    click('cancel')
    click('background')
    click('quit')
    const box = dialog.querySelector('input[type="checkbox"]') as HTMLInputElement
    box.checked = true
    box.dispatchEvent(new Event('change'))
    expect(Object.keys(wrapper.emitted())).toEqual(
      expect.arrayContaining(['cancel', 'background', 'quit', 'update:remember']),
    )
    expect(wrapper.emitted('update:remember')?.[0]).toEqual([true])
    wrapper.unmount()
  })
})
