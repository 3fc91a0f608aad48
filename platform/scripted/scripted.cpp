// Placeholder until the scripted backend lands.
