// Placeholder until the Qt backend lands.
